# Packages of what the install rules put in place, split as Debian splits a program with a
# library: velk (the programs and their manuals), libvelk1 (the shared library),
# libvelk-dev (the header, the static library, the CMake package, the pkg-config file and
# velk(3)) and python3-velk (the module, for the Python it was built for), each
# <name>_<version>_<arch>.deb, where the Debian tools are at hand; and one .tar.gz of all
# everywhere. The version is the project's.
set(CPACK_PACKAGE_VENDOR "the velk maintainers")
set(CPACK_PACKAGE_CONTACT "velk maintainers <maintainers@users.noreply.c-seed-34a796f6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console batch solver for capacitated vertex networks")
# Lines of the long description stay within 80 columns, as Debian's tools want them.
set(CPACK_PACKAGE_DESCRIPTION "\
velk reads a network of at most 203 vertices, each with a capacity, from\n\
velk.in in the current directory, searches it depth first for routes from\n\
the source to the sink until none is left, and writes the amount that\n\
reached the sink to velk.out. It takes no arguments; a failure ends it with\n\
an error number and a one-line report.")
string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\n\
velk-batch solves many such folders in one process, on many threads.")
if(TARGET velk-explain)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\
velk-explain shows why a run of velk ends as it does.")
endif()
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velk)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# The shared library: its package is named by its soname, tells dpkg-shlibdeps what a
# program linked with it needs (shlibs), and has ldconfig run when it comes or goes.
if(TARGET velk_shared AND NOT CMAKE_CROSSCOMPILING) # cmake/library.cmake says why
  list(APPEND CPACK_COMPONENTS_ALL library)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libvelk${VELK_SOVERSION})
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "\
The solver of velk (which reads velk.in and writes velk.out) as the shared\n\
library libvelk.so.${VELK_SOVERSION}, which programs built against libvelk-dev load: a call\n\
that solves a velk.in text held in memory, a call that does what velk does in\n\
a folder, and a Solver that a thread keeps for many runs.")
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  # Its symbols file, from the one list of the names it exports (the ABI check's): every
  # name since this version, so that a program built against it needs no newer library.
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/library_exports.txt exports REGEX "^[A-Z] ")
  set(symbols "libvelk.so.${VELK_SOVERSION} libvelk${VELK_SOVERSION} #MINVER#\n")
  string(APPEND symbols "* Build-Depends-Package: libvelk-dev\n")
  foreach(export IN LISTS exports)
    # A name of the version node, name@@VELK_1; the node itself, VELK_1 alone.
    string(REGEX REPLACE "^[A-Z] " "" name "${export}")
    string(REGEX REPLACE "^([^@]+)@@(.+)$" "\\1@\\2" name "${name}")
    if(NOT name MATCHES "@")
      set(name "${name}@${name}")
    endif()
    string(APPEND symbols " ${name} ${PROJECT_VERSION}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/debian/symbols "${symbols}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/library_exports.txt)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/triggers
    ${CMAKE_BINARY_DIR}/debian/symbols)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
  # cpack also writes scripts that run ldconfig, which the trigger makes needless; lintian is
  # told so in the package's override, with that reason.
  set(CPACK_VELK_LIBRARY_LINTIAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides-library)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libvelk${VELK_SOVERSION} (= ${PROJECT_VERSION})")
endif()
# The module, for the one version of Python it was built for.
if(TARGET velk_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-velk)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${VELK_PYTHON_DEPENDS}")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "\
The Python module velk: velk.solve(data) solves the network whose velk.in\n\
text is data, velk.solve_folder(path) does what velk does in a folder; each\n\
run is velk's own, the same result or the same failure, velk.Failure with\n\
velk's number and report line.")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvelk-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "\
The solver of velk (which reads velk.in and writes velk.out) as the static\n\
library libvelk.a with the header velk/velk.h: a call that solves a velk.in\n\
text held in memory, a call that does what velk does in a folder, and a\n\
Solver that a thread keeps for many runs; a CMake package (find_package(velk\n\
CONFIG), the target velk::velk), a pkg-config file (velk.pc) and velk(3).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A static velk is our choice, which lintian takes for a mistake unless the package says so.
# Its override goes into the Debian package only: other installs have no use for it.
if(velk_link STREQUAL "dynamic")
  set(CPACK_VELK_LINTIAN_OVERRIDES "")
else()
  set(CPACK_VELK_LINTIAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides)
  if(CMAKE_CROSSCOMPILING AND (TARGET velk-explain OR TARGET velk-batch))
    # A cross build links velk-explain and velk-batch statically as well (their
    # CMakeLists.txt).
    file(READ ${CPACK_VELK_LINTIAN_OVERRIDES} overrides)
    foreach(program velk-explain velk-batch)
      if(TARGET ${program})
        string(APPEND overrides "velk: statically-linked-binary [usr/bin/${program}]\n")
      endif()
    endforeach()
    set(CPACK_VELK_LINTIAN_OVERRIDES ${CMAKE_BINARY_DIR}/lintian-overrides)
    file(WRITE ${CPACK_VELK_LINTIAN_OVERRIDES} "${overrides}")
  endif()
endif()
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_debian_only.cmake)
if(VELK_CROSS_DEBIAN_ARCH) # a cross build's toolchain names its target's architecture
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELK_CROSS_DEBIAN_ARCH})
endif()

find_program(VELK_DPKG_SHLIBDEPS dpkg-shlibdeps)

# The static velk holds parts of Debian packages: its C library (musl's or glibc's) and the
# C++ runtime and libgcc (gcc's). The velk package names their sources in Built-Using, as
# Debian asks of a program linked statically; cpack writes no such field, so a script puts
# it into the package that cpack made.
find_program(VELK_DPKG_QUERY dpkg-query)
set(CPACK_VELK_BUILT_USING "")
if(VELK_DPKG_QUERY AND NOT CMAKE_CROSSCOMPILING AND NOT velk_link STREQUAL "dynamic")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a
                  OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REAL_PATH "${runtime}" runtime)
  execute_process(COMMAND ${VELK_DPKG_QUERY} -S ${runtime} OUTPUT_VARIABLE owner
                  RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX REPLACE "[:,].*" "" runtime_package "${owner}")
  set(c_library_package libc6-dev)
  if(velk_link STREQUAL "musl")
    set(c_library_package musl-dev)
  endif()
  if(NOT failed AND runtime_package)
    execute_process(COMMAND ${VELK_DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version}), "
                            ${c_library_package} ${runtime_package}
                    OUTPUT_VARIABLE sources RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      string(REGEX REPLACE ", $" "" CPACK_VELK_BUILT_USING "${sources}")
    endif()
  endif()
  if(CPACK_VELK_BUILT_USING)
    message(STATUS "the velk package is built using ${CPACK_VELK_BUILT_USING}")
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_built_using.cmake)
  endif()
endif()
if(WIN32)
  # For Windows a .zip: the programs, the README, the manual pages as text, the copyright file.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
elseif(VELK_DPKG_SHLIBDEPS)
  set(CPACK_GENERATOR DEB TGZ)
else()
  message(STATUS "dpkg-shlibdeps not found (dpkg-dev): cpack makes the .tar.gz only")
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
