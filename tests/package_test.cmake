# Makes the Debian package of the build, unpacks it into a scratch root and solves an example
# with the velk it holds. Skipped, with a line that says why, without the Debian tools.
# Arguments: -DCPACK= -DBUILD_DIR= -DWORK_DIR= -DEXAMPLE_DIR= -DVERSION=
include(${CMAKE_CURRENT_LIST_DIR}/expect_solves.cmake)
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG dpkg)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_DEB OR NOT DPKG OR NOT DPKG_SHLIBDEPS)
  message("skipped: dpkg-deb, dpkg or dpkg-shlibdeps (dpkg-dev) is not installed")
  return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb ${WORK_DIR}/velk_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
  file(GLOB made ${WORK_DIR}/*.deb)
  message(FATAL_ERROR "no ${deb}; cpack made '${made}'")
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
foreach(installed usr/bin/velk usr/share/man/man1/velk.1 usr/share/doc/velk/copyright)
  if(NOT EXISTS ${root}/${installed})
    message(FATAL_ERROR "the package holds no ${installed}")
  endif()
endforeach()
file(STRINGS ${root}/usr/share/man/man1/velk.1 title REGEX "^\\.TH ")
if(NOT title MATCHES "\"velk ${VERSION}\"")
  message(FATAL_ERROR "the packaged man page's title names another version: ${title}")
endif()

velk_expect_solves(${root}/usr/bin/velk packaged)
file(REMOVE_RECURSE ${WORK_DIR})
