# Packages of what the install rules put in place: velk_<version>_<arch>.deb (the programs,
# their manuals and the Python module) and velk-dev_<version>_<arch>.deb (the library, its
# header, its CMake package and pkg-config file), where the Debian tools are at hand, and
# one .tar.gz of both everywhere. The version is the project's.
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
if(TARGET velk_python)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\
The Python module velk solves networks from Python.")
endif()
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME velk)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
if(VELK_PYTHON_DEPENDS)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${VELK_PYTHON_DEPENDS}")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME velk-dev)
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
