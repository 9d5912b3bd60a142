# Installs the build into a fresh prefix, then builds programs of other projects against it
# and runs each on a copy of an example: through the CMake package a C project (which
# enables no C++) with the static and with the shared library, a C++14 project with each,
# and a program with names of its own that the core has inside it; through pkg-config a C
# program with the shared library and, with --static, with the static one. A program built
# for the shared library must need libvelk.so.N and one built for the static one must not.
# Arguments: -DBUILD_DIR= -DWORK_DIR= -DEXAMPLE_DIR= -DCONSUMER_DIR= -DGENERATOR= -DCC=
# -DVERSION= -DSOVERSION= (empty where no shared library is built) -DOBJDUMP=, and
# -DLINK_OPTIONS= that the build links its programs with (a sanitizer's); pkg-config's half
# is skipped, with a line, without pkg-config, and its static link left out in a sanitized
# build.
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
set(shared_library libvelk.so.${SOVERSION})

# expect_consumer_runs(PROGRAM HOW static|shared [LIBRARY_PATH]): PROGRAM solves the example
# in a fresh run folder, exits 0, and needs the shared library exactly when it was built for
# it; LIBRARY_PATH is where the loader finds the library for a program that names no path.
function(expect_consumer_runs program how linked)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed")
  endif()
  string(REGEX MATCH "NEEDED +libvelk[^\n]*" needed "${headers}")
  if(linked STREQUAL "shared" AND NOT needed MATCHES "NEEDED +${shared_library}$")
    message(FATAL_ERROR "the consumer built through ${how} needs no ${shared_library}: '${needed}'")
  elseif(linked STREQUAL "static" AND needed)
    message(FATAL_ERROR "the consumer built through ${how} needs the shared library: ${needed}")
  endif()
  file(REMOVE ${WORK_DIR}/run/velk.out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${ARGN}"
                          ${program} ${WORK_DIR}/run ${result}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(READ ${WORK_DIR}/run/velk.out written)
  if(NOT status EQUAL 0 OR NOT written STREQUAL expected)
    message(FATAL_ERROR "the consumer built through ${how} gave status ${status}: ${output}")
  endif()
  # consumer.c prints the version of the velk.h it was built with first.
  if(NOT program MATCHES "/(consumer|own_names)$" AND NOT output MATCHES "^velk ${VERSION} ")
    message(FATAL_ERROR "the consumer built through ${how} names no version ${VERSION}: ${output}")
  endif()
  message(STATUS "built through ${how}: ${output}")
endfunction()

# build_consumer(SOURCE_DIR BINARY_DIR TARGET): configures and builds a consumer project
# against the prefix, linking TARGET.
function(build_consumer source binary target)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${binary} -G ${GENERATOR}
            -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release -DVELK_TARGET=${target}
            "-DCMAKE_EXE_LINKER_FLAGS=${LINK_OPTIONS}"
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT failed)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${binary}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  if(failed)
    message(FATAL_ERROR "${source} did not build with ${target} against ${prefix}:\n${output}")
  endif()
endfunction()

set(linkings static)
if(SOVERSION)
  list(APPEND linkings shared)
endif()
foreach(linked IN LISTS linkings)
  if(linked STREQUAL "shared")
    set(target velk::velk_shared)
  else()
    set(target velk::velk)
  endif()
  build_consumer(${CONSUMER_DIR}/c ${WORK_DIR}/c-${linked} ${target})
  expect_consumer_runs(${WORK_DIR}/c-${linked}/app "a C project's ${target}" ${linked})
  build_consumer(${CONSUMER_DIR} ${WORK_DIR}/cxx-${linked} ${target})
  expect_consumer_runs(${WORK_DIR}/cxx-${linked}/consumer "a C++14 project's ${target}" ${linked})
endforeach()
expect_consumer_runs(${WORK_DIR}/cxx-static/own_names "a program with names of its own" static)

find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message("skipped: pkg-config is not installed; the CMake package's consumers ran")
  return()
endif()
file(GLOB_RECURSE pc_files ${prefix}/*/velk.pc)
list(LENGTH pc_files found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "expected one velk.pc under ${prefix}, found '${pc_files}'")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
get_filename_component(library_dir ${pc_dir} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})

# build_pkg_config_consumer(NAME PKG_CONFIG_OPTIONS LINK_OPTIONS): consumer.c built with
# pkg-config's flags for velk into WORK_DIR/NAME.
function(build_pkg_config_consumer name options link)
  execute_process(COMMAND ${PKG_CONFIG} ${options} --cflags --libs velk RESULT_VARIABLE failed
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "pkg-config does not know velk")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags} ${link}")
  execute_process(COMMAND ${CC} -std=c99 -Wall -Werror ${CONSUMER_DIR}/consumer.c ${flags}
                          -o ${WORK_DIR}/${name}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "the C consumer did not build with `pkg-config ${options} --cflags --libs velk`:\n${output}")
  endif()
endfunction()

if(SOVERSION)
  build_pkg_config_consumer(c-pkg-config "" "${LINK_OPTIONS}")
  expect_consumer_runs(${WORK_DIR}/c-pkg-config "pkg-config" shared ${library_dir})
  if(LINK_OPTIONS)
    # The sanitizers' runtime is not linked statically: the other consumers are the test.
    message(STATUS "pkg-config --static left out: a sanitized build links no static program")
    file(REMOVE_RECURSE ${WORK_DIR})
    return()
  endif()
  build_pkg_config_consumer(c-pkg-config-static --static -static)
else()
  build_pkg_config_consumer(c-pkg-config-static "" "${LINK_OPTIONS}")
endif()
expect_consumer_runs(${WORK_DIR}/c-pkg-config-static "pkg-config --static" static)
file(REMOVE_RECURSE ${WORK_DIR})
