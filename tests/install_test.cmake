# Installs the build into a fresh prefix, then solves an example with the installed program.
# Arguments: -DBUILD_DIR= -DWORK_DIR= -DEXAMPLE_DIR=
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(installed bin/velk share/man/man1/velk.1)
  if(NOT EXISTS ${WORK_DIR}/prefix/${installed})
    message(FATAL_ERROR "${installed} is not installed")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR}/run)
file(COPY ${EXAMPLE_DIR}/velk.in DESTINATION ${WORK_DIR}/run)
execute_process(COMMAND ${WORK_DIR}/prefix/bin/velk WORKING_DIRECTORY ${WORK_DIR}/run
                RESULT_VARIABLE status OUTPUT_VARIABLE output)
file(READ ${WORK_DIR}/run/velk.out result)
file(READ ${EXAMPLE_DIR}/velk.out expected)
if(NOT status EQUAL 0 OR NOT output STREQUAL "" OR NOT result STREQUAL expected)
  message(FATAL_ERROR "the installed velk gave status ${status}, output '${output}', result '${result}'")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
