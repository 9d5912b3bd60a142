# cmake --install of the build under the prefixes /usr and /usr/local (staged in DESTDIR), and
# under a prefix of no interpreter's: the package velk lands in the folder that the
# interpreter it is built for reads under that prefix, whole (the extension, the stub,
# py.typed), and solves from there. Under a prefix where the interpreter reads no folder
# (/usr/local for most, but not Debian's python3), the folder is the one it would read there.
# Arguments: -DBUILD_DIR= -DWORK_DIR= -DPYTHON= -DPYTHON_PRELOAD= (the libraries a sanitized
# module needs preloaded)
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${PYTHON} -c "import sys; print('\\n'.join(sys.path))"
                OUTPUT_VARIABLE path COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" path "${path}")
execute_process(COMMAND ${PYTHON} -c "import sys; print(sys.base_prefix)"
                OUTPUT_VARIABLE base OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
foreach(prefix ${base} /usr/local /opt/velk)
  set(root ${WORK_DIR}/root${prefix})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root}
                          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                          --component python
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE output)
  file(GLOB_RECURSE module RELATIVE ${root}${prefix} ${root}${prefix}/*/_velk.*.so)
  if(failed OR NOT module MATCHES "^lib/[^;]*/velk/_velk[^/;]*$")
    message(FATAL_ERROR "under ${prefix}: status ${failed}, the extension at '${module}'\n${output}")
  endif()
  string(REGEX REPLACE "/velk/[^/]*$" "" folder "${module}")
  foreach(file __init__.py __init__.pyi py.typed)
    if(NOT EXISTS ${root}${prefix}/${folder}/velk/${file})
      message(FATAL_ERROR "no velk/${file} beside ${prefix}/${module}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${root}${prefix}/${folder}
                          LD_PRELOAD=${PYTHON_PRELOAD} ASAN_OPTIONS=detect_leaks=0
                          ${PYTHON} -c "import velk; print(velk.solve(b'1 1 1 5 1 2 1 3'))"
                  WORKING_DIRECTORY ${WORK_DIR} OUTPUT_VARIABLE solved ERROR_VARIABLE solved)
  if(NOT solved STREQUAL "5\n")
    message(FATAL_ERROR "velk of ${prefix}/${folder}: '${solved}'")
  endif()
  # The folders of modules the interpreter reads under the prefix.
  set(read "")
  foreach(entry IN LISTS path)
    if(entry MATCHES "^${prefix}/lib/.*-packages$")
      list(APPEND read ${entry})
    endif()
  endforeach()
  message("under ${prefix}: ${prefix}/${folder}; ${PYTHON} reads there '${read}'")
  if((read OR prefix STREQUAL base) AND NOT "${prefix}/${folder}" IN_LIST read)
    message(FATAL_ERROR "${PYTHON} reads '${read}' under ${prefix}, not ${prefix}/${folder}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
