# The Python package as its users install it, each in a fresh venv of the interpreter the
# module is built for: pip installs the source tree (the venv sees the system's setuptools,
# as the build has no index to fetch it from); python3 -m build makes the sdist and, from the
# sdist alone, the wheel, which pip installs in a venv of its own. The module's tests run in
# both venvs, on the velk module installed there, and mypy's stubtest compares the stub with
# the module where mypy is installed. Skipped, with a line that says why, where
# venv, build, setuptools or wheel is missing.
# Arguments: -DPYTHON= -DSOURCE_DIR= -DWORK_DIR= -DPROGRAM= -DEXAMPLES= -DVERSION= -DJOBS=
foreach(need "venv, ensurepip|python3-venv" "build|python3-build"
        "setuptools|python3-setuptools" "wheel|python3-wheel")
  string(REPLACE "|" ";" need "${need}")
  list(GET need 0 modules)
  list(GET need 1 package)
  execute_process(COMMAND ${PYTHON} -c "import ${modules}" RESULT_VARIABLE missing
                  OUTPUT_QUIET ERROR_QUIET)
  if(missing)
    message("skipped: ${PYTHON} cannot import ${modules} (Debian: ${package})")
    return()
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# No index, no cache, no PYTHONPATH of the caller: what is imported is what was installed.
set(quiet_pip PIP_NO_INDEX=1 PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1)
set(env ${CMAKE_COMMAND} -E env --unset=PYTHONPATH ${quiet_pip} CMAKE_BUILD_PARALLEL_LEVEL=${JOBS})

# velk_run(WHAT COMMAND...): runs COMMAND, and fails with its output unless it succeeds.
function(velk_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "${what} failed (${failed}):\n${output}")
  endif()
endfunction()

# velk_test_in(VENV): the module's tests on the velk of VENV, which must be VENV's own.
function(velk_test_in venv)
  execute_process(COMMAND ${env} ${venv}/bin/python -c "import velk; print(velk.__file__)"
                  WORKING_DIRECTORY ${SOURCE_DIR}/python OUTPUT_VARIABLE file OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT file MATCHES "^${venv}/lib/python[0-9.]+/site-packages/velk/__init__.py$")
    message(FATAL_ERROR "${venv} imports velk from '${file}' (status ${failed})")
  endif()
  execute_process(COMMAND ${env} VELK_PROGRAM=${PROGRAM} VELK_EXAMPLES=${EXAMPLES}
                          VELK_VERSION=${VERSION} PYTHONDONTWRITEBYTECODE=1
                          ${venv}/bin/python -m unittest -v velk_test
                  WORKING_DIRECTORY ${SOURCE_DIR}/python RESULT_VARIABLE failed
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # Installed, the module is a distribution whose version the tests check as well.
  if(failed OR NOT output MATCHES "\nOK" OR NOT output MATCHES "test_version_of_the_installed_distribution [^\n]* ok\n")
    message(FATAL_ERROR "the module's tests in ${venv} (${failed}):\n${output}")
  endif()
  message("the module's tests pass in ${venv}")
endfunction()

string(TIMESTAMP start "%s")
set(venv ${WORK_DIR}/pip-venv)
velk_run("a venv" ${PYTHON} -m venv --system-site-packages ${venv})
velk_run("pip install of the source tree"
  ${env} VELK_SETUP_BUILD_DIR=${WORK_DIR}/pip-build
  ${venv}/bin/python -m pip install --no-build-isolation ${SOURCE_DIR})
velk_test_in(${venv})
# The stub against the module itself, by mypy's stubtest, where Debian's python3-mypy is.
execute_process(COMMAND ${venv}/bin/python -c "import mypy.stubtest" RESULT_VARIABLE no_mypy
                OUTPUT_QUIET ERROR_QUIET)
if(no_mypy)
  message("mypy is not installed (Debian: python3-mypy): the stub is checked by the module's"
          " tests alone")
else()
  # In the work folder, which takes its cache.
  execute_process(COMMAND ${env} ${venv}/bin/python -m mypy.stubtest velk
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE failed OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "mypy's stubtest finds the stub and the module different:\n${output}")
  endif()
  message("mypy's stubtest finds the stub and the module the same")
endif()

set(dist ${WORK_DIR}/dist)
velk_run("python3 -m build"
  ${env} VELK_SETUP_BUILD_DIR=${WORK_DIR}/build-build
  ${PYTHON} -m build --no-isolation --outdir ${dist} ${SOURCE_DIR})
file(GLOB made RELATIVE ${dist} ${dist}/*)
file(GLOB wheel ${dist}/velk-${VERSION}-cp*-linux_*.whl)
if(NOT EXISTS ${dist}/velk-${VERSION}.tar.gz OR NOT wheel)
  message(FATAL_ERROR "python3 -m build made no velk-${VERSION}.tar.gz and wheel: ${made}")
endif()
# The wheel was built from the sdist alone; the sdist holds the sources as the tree has them.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${dist}/velk-${VERSION}.tar.gz
                OUTPUT_VARIABLE listed)
foreach(file pyproject.toml setup.py CMakeLists.txt cmake/core_sources.cmake
        include/velk/velk.h solver/main.cpp python/velk_module.cpp python/package/velk/py.typed
        python/package/velk/__init__.pyi)
  if(NOT listed MATCHES "(^|\n)velk-${VERSION}/${file}\n")
    message(FATAL_ERROR "the sdist holds no ${file}:\n${listed}")
  endif()
endforeach()
set(venv ${WORK_DIR}/wheel-venv)
velk_run("a venv" ${PYTHON} -m venv ${venv})
velk_run("pip install of ${wheel}" ${env} ${venv}/bin/python -m pip install ${wheel})
velk_test_in(${venv})
string(TIMESTAMP end "%s")
math(EXPR seconds "${end} - ${start}")
message("made and tested ${made} in ${seconds} s")
file(REMOVE_RECURSE ${WORK_DIR})
