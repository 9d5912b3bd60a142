/* Included first in every file of the core's musl build. The C++ headers of the toolchain
   ask the C library's version through glibc's macro; musl is no glibc of any version. */
#ifndef __GLIBC_PREREQ
#define __GLIBC_PREREQ(major, minor) 0
#endif
