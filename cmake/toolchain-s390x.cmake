# 64-bit big-endian IBM Z Linux (Debian's g++-s390x-linux-gnu), run by qemu-s390x.
set(VELK_CROSS_TRIPLE s390x-linux-gnu)
set(VELK_CROSS_QEMU qemu-s390x)
set(VELK_CROSS_DEBIAN_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
