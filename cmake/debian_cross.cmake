# A Linux build for another processor with Debian's cross g++ (g++-<triple>), its programs
# and tests run on this machine by qemu-user (qemu-user-static). The toolchain file of each
# processor sets VELK_CROSS_TRIPLE, VELK_CROSS_QEMU and VELK_CROSS_DEBIAN_ARCH, then
# includes this file.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${VELK_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${VELK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VELK_CROSS_TRIPLE}-g++)

# The target's own libraries and headers are under /usr/<triple>; nothing of this machine's
# libraries may be linked into the target's programs. Programs are this machine's.
set(velk_cross_root /usr/${VELK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${velk_cross_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user runs one program of the target; the dynamic ones (the tests) find the target's
# loader and libraries under the root. A program that starts another program of the target
# starts it through the emulator as well: this machine does not run them by itself.
find_program(VELK_CROSS_EMULATOR ${VELK_CROSS_QEMU}-static NO_CMAKE_FIND_ROOT_PATH)
if(NOT VELK_CROSS_EMULATOR)
  message(FATAL_ERROR "${VELK_CROSS_QEMU}-static not found: install qemu-user-static")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELK_CROSS_EMULATOR} -L ${velk_cross_root})
