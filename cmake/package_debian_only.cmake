# Run by cpack before it installs the project into a package's staging tree: puts in what the
# Debian package alone holds, the lintian overrides named by CPACK_VELK_LINTIAN_OVERRIDES
# (none when it is empty). The Debian generator stages through DESTDIR, which file(INSTALL)
# puts before the absolute path.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_VELK_LINTIAN_OVERRIDES)
  file(INSTALL ${CPACK_VELK_LINTIAN_OVERRIDES} DESTINATION /usr/share/lintian/overrides
       RENAME ${CPACK_PACKAGE_NAME})
endif()
