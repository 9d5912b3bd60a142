# Installs the build into a fresh prefix, then solves an example with the installed velk and,
# where it is built, the installed velk-batch.
# Arguments: -DBUILD_DIR= -DWORK_DIR= -DEXAMPLE_DIR= -DEMULATOR=, -DMAN_DIR= (where the
# manual pages are installed under the prefix), -DMAN_SUFFIX= (how the
# installed man pages end: .1.gz, or .1 where gzip was missing), -DBATCH=ON where velk-batch
# is built, and -DEXPLAIN=ON where velk-explain is
# built: it is installed beside velk and explains the example; else its manual is left out.
# -DEXE= is the programs' suffix (.exe on Windows). -DSOURCE_DIR= is the project's, whose bash
# completion of each program (but on Windows, which has no bash) is installed where
# bash-completion looks for it, by the program's name.
include(${CMAKE_CURRENT_LIST_DIR}/expect_solves.cmake)
# velk_expect_completion(PROGRAM SOURCE): SOURCE installed as the completion of PROGRAM.
function(velk_expect_completion program source)
  set(installed ${WORK_DIR}/prefix/share/bash-completion/completions/${program})
  if(EXE STREQUAL ".exe")
    if(EXISTS ${installed})
      message(FATAL_ERROR "a bash completion is installed for Windows: ${installed}")
    endif()
    return()
  endif()
  if(NOT EXISTS ${installed})
    message(FATAL_ERROR "share/bash-completion/completions/${program} is not installed")
  endif()
  file(READ ${installed} got)
  file(READ ${SOURCE_DIR}/${source} expected)
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "the installed completion of ${program} is not ${source}")
  endif()
endfunction()
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(installed bin/velk${EXE} ${MAN_DIR}/velk${MAN_SUFFIX})
  if(NOT EXISTS ${WORK_DIR}/prefix/${installed})
    message(FATAL_ERROR "${installed} is not installed")
  endif()
endforeach()
velk_expect_solves(${WORK_DIR}/prefix/bin/velk${EXE} installed)
if(BATCH)
  foreach(installed bin/velk-batch${EXE} ${MAN_DIR}/velk-batch${MAN_SUFFIX})
    if(NOT EXISTS ${WORK_DIR}/prefix/${installed})
      message(FATAL_ERROR "${installed} is not installed")
    endif()
  endforeach()
  velk_expect_batch_solves(${WORK_DIR}/prefix/bin/velk-batch${EXE} installed)
  velk_expect_completion(velk-batch batch/velk-batch.bash)
endif()
if(EXPLAIN)
  file(READ ${EXAMPLE_DIR}/velk.out expected)
  foreach(installed bin/velk-explain${EXE} ${MAN_DIR}/velk-explain${MAN_SUFFIX})
    if(NOT EXISTS ${WORK_DIR}/prefix/${installed})
      message(FATAL_ERROR "${installed} is not installed")
    endif()
  endforeach()
  execute_process(COMMAND ${velk_emulator} ${WORK_DIR}/prefix/bin/velk-explain${EXE} --json WORKING_DIRECTORY ${WORK_DIR}/run
                  RESULT_VARIABLE status OUTPUT_VARIABLE output)
  string(STRIP "${expected}" number)
  if(NOT status EQUAL 0 OR NOT output MATCHES "^{\"schema_version\": [0-9]+,[ \n]+\"result\": ${number},")
    message(FATAL_ERROR "the installed velk-explain gave status ${status}, output '${output}'")
  endif()
  velk_expect_completion(velk-explain explain/velk-explain.bash)
elseif(EXISTS ${WORK_DIR}/prefix/${MAN_DIR}/velk-explain${MAN_SUFFIX}
       OR EXISTS ${WORK_DIR}/prefix/share/bash-completion/completions/velk-explain)
  message(FATAL_ERROR "the manual or the completion of velk-explain is installed, but "
                      "velk-explain is not built")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
