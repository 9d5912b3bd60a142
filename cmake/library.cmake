# The library that other programs link: the core as libvelk.a with the public header, a
# CMake package (find_package(velk CONFIG), the target velk::velk) and a pkg-config file
# (velk.pc), all in the development component (the velk-dev package).
include(CMakePackageConfigHelpers)

# Under the multiarch folder where the toolchain has one (Debian's lib/x86_64-linux-gnu),
# which compilers, pkg-config and find_package search under /usr and /usr/local alike.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(velk_library_dir lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(velk_library_dir ${CMAKE_INSTALL_LIBDIR})
endif()

# Position-independent, so that a shared library or a Python module can link it; full
# objects beside the link-time ones, so that a consumer links it without link-time
# optimization.
set_target_properties(velk_core PROPERTIES OUTPUT_NAME velk EXPORT_NAME velk
  POSITION_INDEPENDENT_CODE ON)
if(CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(velk_core PRIVATE -ffat-lto-objects)
elseif(CMAKE_INTERPROCEDURAL_OPTIMIZATION)
  # A compiler without full objects beside its link-time ones (clang's are bitcode alone,
  # which another compiler's linker cannot read) builds the library without them.
  set_target_properties(velk_core PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
endif()
target_include_directories(velk_core INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

set(velk_cmake_dir ${velk_library_dir}/cmake/velk)
install(TARGETS velk_core EXPORT velkTargets
  ARCHIVE DESTINATION ${velk_library_dir} COMPONENT development)
install(FILES include/velk/velk.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velk
  COMPONENT development)
install(EXPORT velkTargets NAMESPACE velk:: DESTINATION ${velk_cmake_dir}
  COMPONENT development)
file(WRITE ${CMAKE_BINARY_DIR}/velkConfig.cmake
  "include(\"\${CMAKE_CURRENT_LIST_DIR}/velkTargets.cmake\")\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/velkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/velkConfig.cmake ${CMAKE_BINARY_DIR}/velkConfigVersion.cmake
  DESTINATION ${velk_cmake_dir} COMPONENT development)

# The .pc file finds the prefix from its own place, so the tree can be moved.
file(RELATIVE_PATH VELK_PC_PREFIX /${velk_library_dir}/pkgconfig /)
configure_file(cmake/velk.pc.in ${CMAKE_BINARY_DIR}/velk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/velk.pc DESTINATION ${velk_library_dir}/pkgconfig
  COMPONENT development)
if(NOT WIN32) # the .zip carries them as text beside the programs
  install(FILES doc/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velk-dev
    COMPONENT development)
  velk_install_compressed(${PROJECT_SOURCE_DIR}/doc/changelog
    ${CMAKE_INSTALL_DATADIR}/doc/velk-dev development)
endif()
