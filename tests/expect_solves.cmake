# velk_expect_solves(PROGRAM WHAT): runs the velk at PROGRAM in the fresh folder WORK_DIR/run,
# which holds the velk.in of EXAMPLE_DIR, and fails unless it ends with status 0, prints
# nothing and writes the example's velk.out. WHAT names the program in the failure.
# EMULATOR, where set, holds the words that run a program of the build on this machine.
separate_arguments(velk_emulator UNIX_COMMAND "${EMULATOR}")
function(velk_expect_solves program what)
  file(MAKE_DIRECTORY ${WORK_DIR}/run)
  file(COPY ${EXAMPLE_DIR}/velk.in DESTINATION ${WORK_DIR}/run)
  execute_process(COMMAND ${velk_emulator} ${program} WORKING_DIRECTORY ${WORK_DIR}/run
                  RESULT_VARIABLE status OUTPUT_VARIABLE output)
  file(READ ${WORK_DIR}/run/velk.out result)
  file(READ ${EXAMPLE_DIR}/velk.out expected)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "" OR NOT result STREQUAL expected)
    message(FATAL_ERROR "the ${what} velk gave status ${status}, output '${output}', result '${result}'")
  endif()
endfunction()

# velk_expect_batch_solves(PROGRAM WHAT): the same with the velk-batch at PROGRAM, given the
# folder on its command line.
function(velk_expect_batch_solves program what)
  file(REMOVE_RECURSE ${WORK_DIR}/run)
  file(MAKE_DIRECTORY ${WORK_DIR}/run)
  file(COPY ${EXAMPLE_DIR}/velk.in DESTINATION ${WORK_DIR}/run)
  execute_process(COMMAND ${velk_emulator} ${program} -j 2 ${WORK_DIR}/run RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE summary)
  file(READ ${WORK_DIR}/run/velk.out result)
  file(READ ${EXAMPLE_DIR}/velk.out expected)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "" OR NOT result STREQUAL expected
     OR NOT summary MATCHES "solved +1\n")
    message(FATAL_ERROR "the ${what} velk-batch gave status ${status}, output '${output}', "
                        "result '${result}', summary '${summary}'")
  endif()
endfunction()
