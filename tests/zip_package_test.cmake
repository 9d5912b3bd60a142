# Makes the Windows .zip of the build, unpacks it into a scratch folder, checks what it holds
# and solves an example with the velk.exe and the velk-batch.exe in it.
# Arguments: -DCPACK= -DBUILD_DIR= -DWORK_DIR= -DEXAMPLE_DIR= -DVERSION= -DEMULATOR=
include(${CMAKE_CURRENT_LIST_DIR}/expect_solves.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(zip ${WORK_DIR}/velk-${VERSION}-win64.zip)
if(failed OR NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack made no ${zip}:\n${output}")
endif()
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${WORK_DIR}/root)
set(bin ${WORK_DIR}/root/velk-${VERSION}-win64/bin)
foreach(held velk.exe velk-batch.exe velk-explain.exe README.md copyright velk.1.txt
        velk-batch.1.txt velk-explain.1.txt)
  if(NOT EXISTS ${bin}/${held})
    message(FATAL_ERROR "the .zip holds no bin/${held}")
  endif()
endforeach()
file(READ ${bin}/velk.1.txt manual)
string(ASCII 8 backspace)
string(FIND "${manual}" "${backspace}" overstrike)
if(NOT manual MATCHES "velk ${VERSION}" OR NOT overstrike EQUAL -1)
  message(FATAL_ERROR "the text manual names another version, or holds overstrikes")
endif()
velk_expect_solves(${bin}/velk.exe packaged)
velk_expect_batch_solves(${bin}/velk-batch.exe packaged)
file(REMOVE_RECURSE ${WORK_DIR})
