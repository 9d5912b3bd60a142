# Makes the Debian packages of the build, unpacks velk's into a scratch root, checks its
# fields and that its man page and changelog name the project's version, that it holds the
# bash completion of velk-batch (and of velk-explain, where it holds velk-explain), and solves an
# example with the velk and the velk-batch it holds; checks that python3-velk's module
# imports (where it is built), that libvelk1 and libvelk-dev hold the library's files, each
# package its own copyright file and changelog, and the .tar.gz all of them. Skipped,
# with a line that says why, without the Debian tools.
# Arguments: -DCPACK= -DBUILD_DIR= -DWORK_DIR= -DEXAMPLE_DIR= -DVERSION= -DEMULATOR=, -DARCH=
# where the package is for another architecture than this machine's, -DPYTHON= (Debian's
# python3 when the Python module is built) and -DPYTHON_PRELOAD= (the libraries a sanitized
# module needs preloaded).
include(${CMAKE_CURRENT_LIST_DIR}/expect_solves.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/make_deb.cmake)
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG dpkg)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_DEB OR NOT DPKG OR NOT DPKG_SHLIBDEPS)
  message("skipped: dpkg-deb, dpkg or dpkg-shlibdeps (dpkg-dev) is not installed")
  return()
endif()
find_program(GZIP gzip REQUIRED)

velk_make_deb(deb)
set(arch "${ARCH}")
if(arch STREQUAL "")
  execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
foreach(field Package Version Architecture Maintainer Description)
  execute_process(COMMAND ${DPKG_DEB} --field ${deb} ${field} OUTPUT_VARIABLE ${field}
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endforeach()
if(NOT Package STREQUAL "velk" OR NOT Version STREQUAL VERSION OR NOT Architecture STREQUAL arch
   OR Maintainer STREQUAL "" OR NOT Description MATCHES "\n .*velk.in")
  message(FATAL_ERROR "the package's fields: Package '${Package}', Version '${Version}', "
                      "Architecture '${Architecture}', Maintainer '${Maintainer}', "
                      "Description '${Description}'")
endif()

set(root ${WORK_DIR}/root)
execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${root} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dpkg-deb -x ${deb} failed")
endif()
set(doc usr/share/doc/velk)
set(completions usr/share/bash-completion/completions)
set(packaged usr/bin/velk usr/share/man/man1/velk.1.gz ${doc}/copyright ${doc}/changelog.gz
    ${doc}/README.md
    usr/bin/velk-batch usr/share/man/man1/velk-batch.1.gz ${completions}/velk-batch)
if(EXISTS ${root}/usr/bin/velk-explain)
  list(APPEND packaged ${completions}/velk-explain)
endif()
foreach(installed ${packaged})
  if(NOT EXISTS ${root}/${installed})
    message(FATAL_ERROR "the package holds no ${installed}")
  endif()
endforeach()
# velk_gunzip_line(FILE REGEX VARIABLE): the first line of FILE, gzip-compressed, that starts
# with a match of REGEX.
function(velk_gunzip_line file regex variable)
  execute_process(COMMAND ${GZIP} -dc ${file} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  string(REGEX MATCH "(^|\n)${regex}[^\n]*" line "${text}")
  string(STRIP "${line}" line)
  if(failed OR line STREQUAL "")
    message(FATAL_ERROR "no line of ${file} starts with '${regex}' (gzip status ${failed})")
  endif()
  set(${variable} "${line}" PARENT_SCOPE)
endfunction()
velk_gunzip_line(${root}/usr/share/man/man1/velk.1.gz "\\.TH " title)
if(NOT title MATCHES "\"velk ${VERSION}\"")
  message(FATAL_ERROR "the packaged man page's title names another version: ${title}")
endif()
# The changelog's newest entry is the package's version: a new version needs its entry.
velk_gunzip_line(${root}/${doc}/changelog.gz "velk " newest)
if(NOT newest MATCHES "^velk \\(${VERSION}\\) ")
  message(FATAL_ERROR "the packaged changelog's newest entry is not ${VERSION}: ${newest}")
endif()

velk_expect_solves(${root}/usr/bin/velk packaged)
velk_expect_batch_solves(${root}/usr/bin/velk-batch packaged)

# The other packages: each with its name, its own copyright file and changelog, and what it
# needs; the programs' package needs no Python.
# velk_expect_package(VAR NAME DEPENDS-PATTERN): VAR is the path of NAME's .deb, whose
# Depends field matches the pattern.
function(velk_expect_package var name depends)
  set(deb ${WORK_DIR}/${name}_${VERSION}_${arch}.deb)
  execute_process(COMMAND ${DPKG_DEB} --field ${deb} Package Depends OUTPUT_VARIABLE fields
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(wanted "^Package: ${name}\nDepends: ${depends}")
  if(depends STREQUAL "")
    set(wanted "^Package: ${name}(\n|$)") # needs nothing, or what dpkg-shlibdeps found
  endif()
  if(NOT fields MATCHES "${wanted}")
    message(FATAL_ERROR "${deb}: '${fields}', not the package ${name} that needs ${depends}")
  endif()
  execute_process(COMMAND ${DPKG_DEB} --contents ${deb} OUTPUT_VARIABLE listed)
  foreach(doc copyright changelog.gz)
    if(NOT listed MATCHES "\\./usr/share/doc/${name}/${doc}\n")
      message(FATAL_ERROR "${name} holds no usr/share/doc/${name}/${doc}:\n${listed}")
    endif()
  endforeach()
  set(${var} ${deb} PARENT_SCOPE)
endfunction()
execute_process(COMMAND ${DPKG_DEB} --field ${deb} Depends OUTPUT_VARIABLE depends)
if(depends MATCHES "python")
  message(FATAL_ERROR "the programs' package needs Python: ${depends}")
endif()
# A static velk built here names the sources of the C library and the C++ runtime it holds.
execute_process(COMMAND readelf --program-headers ${root}/usr/bin/velk OUTPUT_VARIABLE headers
                ERROR_QUIET)
if(ARCH STREQUAL "" AND NOT headers MATCHES "INTERP")
  execute_process(COMMAND ${DPKG_DEB} --field ${deb} Built-Using OUTPUT_VARIABLE built_using
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT built_using MATCHES "gcc-[0-9]+ \\(= [^)]+\\)" OR NOT built_using MATCHES "(musl|glibc) \\(= ")
    message(FATAL_ERROR "the static velk's package names no sources it is built using: "
                        "'${built_using}'")
  endif()
endif()
if(PYTHON)
  velk_expect_package(python_deb python3-velk "python3 \\(>= 3\\.[0-9]+~\\), python3 \\(<< 3")
  execute_process(COMMAND ${DPKG_DEB} -x ${python_deb} ${root} RESULT_VARIABLE failed)
  file(GLOB module ${root}/usr/lib/python3/dist-packages/velk/_velk.*.so)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${root}/usr/lib/python3/dist-packages
                          LD_PRELOAD=${PYTHON_PRELOAD} ASAN_OPTIONS=detect_leaks=0
                          ${PYTHON} -c "import velk; print(velk.solve(b'1 1 1 5 1 2 1 3'))"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed OR NOT module OR NOT status EQUAL 0 OR NOT output STREQUAL "5\n")
    message(FATAL_ERROR "the packaged Python module '${module}': status ${status}, '${output}'")
  endif()
endif()

# As patterns: the library's folder is lib/, or lib/ and the multiarch folder.
set(lib "lib/([a-z0-9_-]+/)?")
# libvelk1: the shared library, its soname's link, what dpkg-shlibdeps and dpkg need of it.
set(shared_files "")
if(ARCH STREQUAL "") # a cross build packages no shared library (cmake/library.cmake)
  velk_expect_package(shared_deb libvelk1 "(.*, )?libc6")
  execute_process(COMMAND ${DPKG_DEB} --contents ${shared_deb} OUTPUT_VARIABLE listed)
  execute_process(COMMAND ${DPKG_DEB} --info ${shared_deb} OUTPUT_VARIABLE control)
  foreach(installed ${lib}libvelk\\.so\\.1\\.[0-9.]+ "${lib}libvelk\\.so\\.1 -> ")
    if(NOT listed MATCHES "\\./usr/${installed}")
      message(FATAL_ERROR "libvelk1 holds no usr/${installed}:\n${listed}")
    endif()
  endforeach()
  foreach(file shlibs symbols triggers)
    if(NOT control MATCHES " ${file} *\n")
      message(FATAL_ERROR "libvelk1 has no ${file} control file:\n${control}")
    endif()
  endforeach()
  set(shared_files ${lib}libvelk\\.so ${lib}cmake/velk/velkSharedTargets\\.cmake)
  set(dev_depends "libvelk1 \\(= ${VERSION}\\)")
else()
  set(dev_depends "")
endif()

# libvelk-dev: the header, the static library and the shared one's link, the CMake
# package, the pkg-config file and velk(3).
velk_expect_package(dev libvelk-dev "${dev_depends}")
set(library_files include/velk/velk.h include/velk/version.h ${lib}libvelk\\.a
    ${lib}cmake/velk/velkConfig\\.cmake ${lib}cmake/velk/velkConfigVersion\\.cmake
    ${lib}cmake/velk/velkTargets\\.cmake ${lib}pkgconfig/velk\\.pc share/man/man3/velk\\.3\\.gz
    ${shared_files})
execute_process(COMMAND ${DPKG_DEB} --contents ${dev} OUTPUT_VARIABLE listed)
foreach(installed ${library_files})
  if(NOT listed MATCHES "\\./usr/${installed}[\n ]")
    message(FATAL_ERROR "libvelk-dev holds no usr/${installed}:\n${listed}")
  endif()
endforeach()

# The .tar.gz holds them all.
execute_process(COMMAND ${CPACK} -G TGZ --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB archive ${WORK_DIR}/velk-${VERSION}-*.tar.gz)
if(failed OR NOT archive)
  message(FATAL_ERROR "cpack -G TGZ made no archive:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${archive} OUTPUT_VARIABLE listed)
foreach(installed ${library_files} bin/velk bin/velk-batch
        share/bash-completion/completions/velk-batch)
  if(NOT listed MATCHES "/${installed}\n")
    message(FATAL_ERROR "the .tar.gz holds no ${installed}:\n${listed}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
