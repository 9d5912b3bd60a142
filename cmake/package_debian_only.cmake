# Run by cpack before it installs the project into a package's staging tree: puts in what the
# Debian package alone holds, the lintian overrides named by CPACK_VELK_LINTIAN_OVERRIDES
# (none when it is empty), into the package of the programs. The Debian generator stages
# through DESTDIR, which file(INSTALL) puts before the absolute path, each component in a
# folder of its own name.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_VELK_LINTIAN_OVERRIDES)
  set(staged "")
  if(CPACK_DEB_COMPONENT_INSTALL)
    set(staged /runtime)
  endif()
  file(INSTALL ${CPACK_VELK_LINTIAN_OVERRIDES} DESTINATION ${staged}/usr/share/lintian/overrides
       RENAME ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME})
endif()
