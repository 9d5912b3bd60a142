# 64-bit ARM Linux (Debian's g++-aarch64-linux-gnu), run by qemu-aarch64.
set(VELK_CROSS_TRIPLE aarch64-linux-gnu)
set(VELK_CROSS_QEMU qemu-aarch64)
set(VELK_CROSS_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
