# Run by cpack before it installs the project into a package's staging tree: puts in what the
# Debian package alone holds, the lintian overrides named by CPACK_VELK_LINTIAN_OVERRIDES
# (none when it is empty), into the package of the programs. The Debian generator stages
# through DESTDIR, which file(INSTALL) puts before the absolute path, each component in a
# folder of its own name.
# velk_stage_overrides(FILE COMPONENT PACKAGE): FILE as PACKAGE's overrides, in COMPONENT.
function(velk_stage_overrides file component package)
  set(staged "")
  if(CPACK_DEB_COMPONENT_INSTALL)
    set(staged /${component})
  endif()
  file(INSTALL ${file} DESTINATION ${staged}/usr/share/lintian/overrides RENAME ${package})
endfunction()
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_VELK_LINTIAN_OVERRIDES)
  velk_stage_overrides(${CPACK_VELK_LINTIAN_OVERRIDES} runtime ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME})
endif()
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_VELK_LIBRARY_LINTIAN_OVERRIDES)
  velk_stage_overrides(${CPACK_VELK_LIBRARY_LINTIAN_OVERRIDES} library
                       ${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME})
endif()
