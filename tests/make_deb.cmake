# velk_make_deb(DEB): makes the Debian package of the build at BUILD_DIR in the fresh folder
# WORK_DIR with CPACK and sets DEB to its path, velk_VERSION_ARCH.deb. Fails when cpack fails
# or names the package otherwise. The caller checks that dpkg and dpkg-shlibdeps are installed.
function(velk_make_deb deb)
  file(REMOVE_RECURSE ${WORK_DIR})
  execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "cpack failed:\n${output}")
  endif()
  set(arch "${ARCH}") # a cross build's architecture, else this machine's
  if(arch STREQUAL "")
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(made ${WORK_DIR}/velk_${VERSION}_${arch}.deb)
  if(NOT EXISTS ${made})
    file(GLOB debs ${WORK_DIR}/*.deb)
    message(FATAL_ERROR "no ${made}; cpack made '${debs}'")
  endif()
  set(${deb} ${made} PARENT_SCOPE)
endfunction()
