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
