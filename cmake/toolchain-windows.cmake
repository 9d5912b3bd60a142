# 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the compilers whose
# C++ library has std::thread), its programs and tests run on this machine by wine (wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(velk_cross_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${velk_cross_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${velk_cross_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${velk_cross_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${velk_cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is linked statically: it needs no DLL beyond the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# wine runs the programs in a prefix of the build tree's own, quietly.
find_program(VELK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT VELK_WINE)
  message(FATAL_ERROR "wine not found: install wine64")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine
    ${VELK_WINE})
