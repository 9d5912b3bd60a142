# Makes the Debian packages of the build (velk, libvelk1, libvelk-dev, python3-velk) and holds
# them to lintian: any tag fails, pedantic and informational ones included, and so does an
# override that gives no reason (lintian shows an
# override's comment, its reason, as N: lines before the O: line). Skipped, with a line that
# says why, without lintian or the Debian tools, and for a build whose packages do not ship
# (a debug or a sanitized build, which Debian's hardening does not fit).
# Arguments: -DCPACK= -DBUILD_DIR= -DWORK_DIR= -DVERSION= -DSHIPPED=
include(${CMAKE_CURRENT_LIST_DIR}/make_deb.cmake)
find_program(LINTIAN lintian)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT LINTIAN)
  message("skipped: lintian is not installed")
  return()
endif()
if(NOT SHIPPED)
  message("skipped: lintian holds the packages of a Release build without sanitizers")
  return()
endif()
if(NOT DPKG_SHLIBDEPS)
  message("skipped: dpkg-shlibdeps (dpkg-dev) is not installed")
  return()
endif()

velk_make_deb(deb)
file(GLOB debs ${WORK_DIR}/*.deb) # the programs', the libraries' and the module's
# --no-cfg: a user's lintianrc could hide tags. Pedantic and informational tags count too.
execute_process(COMMAND ${LINTIAN} --no-cfg --pedantic --display-info
                        --fail-on error,warning,info,pedantic ${debs}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian gave status ${status} on ${debs}:\n${output}${errors}")
endif()
# Shown, lintian counts the overridden tags as reported: their reasons are checked in a
# second run that fails on nothing.
execute_process(COMMAND ${LINTIAN} --no-cfg --fail-on none --show-overrides ${debs}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian --show-overrides gave status ${status}:\n${output}${errors}")
endif()
message("${output}")
string(REPLACE "\n" ";" lines "${output}")
set(reason OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^N: ")
    set(reason ON)
  elseif(line MATCHES "^O: ")
    if(NOT reason)
      message(FATAL_ERROR "an override without a comment that gives its reason: ${line}")
    endif()
  else()
    set(reason OFF)
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
