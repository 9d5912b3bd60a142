# Packages of what the install rules put in place: velk_<version>_<arch>.deb, where the
# Debian tools are at hand, and a .tar.gz everywhere. The version is the project's.
set(CPACK_PACKAGE_VENDOR "the velk maintainers")
set(CPACK_PACKAGE_CONTACT "velk maintainers <maintainers@users.noreply.c-seed-34a796f6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console batch solver for capacitated vertex networks")
set(CPACK_PACKAGE_DESCRIPTION "\
velk reads a network of at most 203 vertices, each with a capacity, from velk.in in the\n\
current directory, searches it depth first for routes from the source to the sink until\n\
none is left, and writes the amount that reached the sink to velk.out. It takes no\n\
arguments; a failure ends it with an error number and a one-line report.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

find_program(VELK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELK_DPKG_SHLIBDEPS)
  set(CPACK_GENERATOR DEB TGZ)
else()
  message(STATUS "dpkg-shlibdeps not found (dpkg-dev): cpack makes the .tar.gz only")
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
