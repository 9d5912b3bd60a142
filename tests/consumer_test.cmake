# Installs the build into a fresh prefix, then builds the consumer projects of consumer/
# against it, once through the CMake package and once through pkg-config, and runs them on
# a copy of an example. Arguments: -DBUILD_DIR= -DWORK_DIR= -DEXAMPLE_DIR= -DCONSUMER_DIR=
# -DGENERATOR= -DCC=, and -DLINK_OPTIONS= that the build links its programs with (a
# sanitizer's); pkg-config's half is skipped, with a line, without pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/run)
file(COPY ${EXAMPLE_DIR}/velk.in DESTINATION ${WORK_DIR}/run)
file(READ ${EXAMPLE_DIR}/velk.out expected)
string(STRIP "${expected}" result)

function(expect_consumer_runs program how)
  file(REMOVE ${WORK_DIR}/run/velk.out)
  execute_process(COMMAND ${program} ${WORK_DIR}/run ${result} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(READ ${WORK_DIR}/run/velk.out written)
  if(NOT status EQUAL 0 OR NOT written STREQUAL expected)
    message(FATAL_ERROR "the consumer built through ${how} gave status ${status}: ${output}")
  endif()
  message(STATUS "built through ${how}: ${output}")
endfunction()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build -G ${GENERATOR}
          -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release
          "-DCMAKE_EXE_LINKER_FLAGS=${LINK_OPTIONS}"
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT failed)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
endif()
if(failed)
  message(FATAL_ERROR "the consumer project did not build against ${prefix}:\n${output}")
endif()
expect_consumer_runs(${WORK_DIR}/cmake-build/consumer "find_package(velk CONFIG)")

find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message("skipped: pkg-config is not installed; the CMake package's consumer ran")
  return()
endif()
file(GLOB_RECURSE pc_files ${prefix}/*/velk.pc)
list(LENGTH pc_files found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "expected one velk.pc under ${prefix}, found '${pc_files}'")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs velk RESULT_VARIABLE failed
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed)
  message(FATAL_ERROR "pkg-config does not know velk")
endif()
separate_arguments(flags UNIX_COMMAND "${flags} ${LINK_OPTIONS}")
execute_process(COMMAND ${CC} -std=c99 -Wall -Werror ${CONSUMER_DIR}/consumer.c ${flags}
                        -o ${WORK_DIR}/c-consumer
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "the C consumer did not build with `pkg-config --cflags --libs velk`:\n${output}")
endif()
expect_consumer_runs(${WORK_DIR}/c-consumer "pkg-config")
file(REMOVE_RECURSE ${WORK_DIR})
