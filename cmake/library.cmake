# The library that other programs link: the core as libvelk.a with the public header, a
# CMake package (find_package(velk CONFIG), the target velk::velk) and a pkg-config file
# (velk.pc), all in the development component (the libvelk-dev package).
include(CMakePackageConfigHelpers)

# Under the multiarch folder where the toolchain has one (Debian's lib/x86_64-linux-gnu),
# which compilers, pkg-config and find_package search under /usr and /usr/local alike.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(velk_library_dir lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(velk_library_dir ${CMAKE_INSTALL_LIBDIR})
endif()

# Position-independent, so that a shared library or a Python module can link it; full
# objects beside the link-time ones, so that the project's own programs and tests take the
# link-time code and the installed library (below) the full objects alone.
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
# What a program that links the static library needs besides: the C++ runtime, which a
# C++ link brings by itself and a C one must name; and C++17 of a C++ program, for the
# std::string_view of velk.h.
target_link_libraries(velk_core INTERFACE $<$<LINK_LANGUAGE:C>:stdc++>)
target_compile_features(velk_core INTERFACE cxx_std_17)

# The same core as libvelk.so beside it, for programs that share one copy: its soname's
# number is that of the interface, raised whenever a change of velk.h breaks a program built
# against the older one; its version is the project's. Only the calls of velk.h leave it:
# every other name is hidden, and the version script makes the others local even where a
# header's own pragma asks otherwise (the standard library's templates). Windows builds no
# DLL. VELK_SOVERSION is set beside project().
if(NOT WIN32)
  add_library(velk_shared SHARED ${VELK_CORE_SOURCES} ${VELK_LIBRARY_SOURCES})
  velk_drop_comment(velk_shared)
  target_include_directories(velk_shared PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(velk_shared PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(velk_shared INTERFACE cxx_std_17)
  target_link_libraries(velk_shared PRIVATE velk_warnings)
  configure_file(cmake/velk.map.in ${CMAKE_BINARY_DIR}/velk.map @ONLY)
  target_link_options(velk_shared PRIVATE -Wl,--version-script=${CMAKE_BINARY_DIR}/velk.map)
  if(NOT VELK_SANITIZE) # a sanitizer's names come from the program that loads the library
    target_link_options(velk_shared PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(velk_shared PROPERTIES OUTPUT_NAME velk EXPORT_NAME velk_shared
    VERSION ${PROJECT_VERSION} SOVERSION ${VELK_SOVERSION}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_BINARY_DIR}/velk.map
    EXPORT_COMPILE_COMMANDS OFF) # clang-tidy reads the core's commands from its first build
endif()

set(velk_cmake_dir ${velk_library_dir}/cmake/velk)
# The targets velk::velk, the static library, and velk::velk_shared, the shared one where
# it is installed: a program chooses by the name it links. The shared library and its
# soname's link are the library component (the libvelk1 package); the link a program is
# built against and the target are the development component's, as Debian splits them.
install(TARGETS velk_core EXPORT velkTargets
  ARCHIVE DESTINATION ${velk_library_dir} COMPONENT development)
# The installed archive without its link-time code, which ties a library to the one
# compiler version that wrote it, and without the compilers' names (.comment).
if(velk_gnu_objcopy)
  install(CODE "execute_process(COMMAND \"${velk_gnu_objcopy}\" --wildcard
    \"--remove-section=.gnu.lto_*\" \"--remove-section=.gnu.debuglto_*\"
    --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${velk_library_dir}/$<TARGET_FILE_NAME:velk_core>\"
    COMMAND_ERROR_IS_FATAL ANY)" COMPONENT development)
endif()
# A cross build packages no shared library: dpkg-shlibdeps cannot tell what it needs of the
# target's system, so there the link and the target stay with the library component,
# which a plain install still puts in place.
if(TARGET velk_shared)
  set(velk_shared_development development)
  if(CMAKE_CROSSCOMPILING)
    set(velk_shared_development library)
  endif()
  install(TARGETS velk_shared EXPORT velkSharedTargets
    LIBRARY DESTINATION ${velk_library_dir} COMPONENT library
    NAMELINK_COMPONENT ${velk_shared_development})
  install(EXPORT velkSharedTargets NAMESPACE velk:: DESTINATION ${velk_cmake_dir}
    COMPONENT ${velk_shared_development})
endif()
install(FILES include/velk/velk.h ${CMAKE_BINARY_DIR}/include/velk/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velk COMPONENT development)
install(EXPORT velkTargets NAMESPACE velk:: DESTINATION ${velk_cmake_dir}
  COMPONENT development)
file(WRITE ${CMAKE_BINARY_DIR}/velkConfig.cmake
  "include(\"\${CMAKE_CURRENT_LIST_DIR}/velkTargets.cmake\")
include(\"\${CMAKE_CURRENT_LIST_DIR}/velkSharedTargets.cmake\" OPTIONAL)\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/velkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/velkConfig.cmake ${CMAKE_BINARY_DIR}/velkConfigVersion.cmake
  DESTINATION ${velk_cmake_dir} COMPONENT development)

# The .pc file finds the prefix from its own place, so the tree can be moved. -lvelk is the
# shared library where it is installed, else the static one, which needs the C++ runtime.
file(RELATIVE_PATH VELK_PC_PREFIX /${velk_library_dir}/pkgconfig /)
configure_file(cmake/velk.pc.in ${CMAKE_BINARY_DIR}/velk.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/velk.pc DESTINATION ${velk_library_dir}/pkgconfig
  COMPONENT development)
# velk(3), the library's calls, with the version filled in, beside velk.1 in the build tree;
# installed where man reads it (Windows has no man, and its .zip no page of the library).
configure_file(doc/velk.3.in ${CMAKE_BINARY_DIR}/velk.3 @ONLY)
if(NOT WIN32) # the .zip carries the copyright file and the changelog as text beside the programs
  velk_install_package_docs(libvelk-dev development)
  if(TARGET velk_shared)
    velk_install_package_docs(libvelk${VELK_SOVERSION} library)
  endif()
  velk_install_compressed(${CMAKE_BINARY_DIR}/velk.3 ${CMAKE_INSTALL_MANDIR}/man3 development)
endif()
