/* The floor of a run: open velk.in and read it in blocks of 64 KiB, create velk.out and
   write one line to it, and nothing else. Built -O2 -static twice: against musl, the C
   library velk is linked with where musl-tools is installed, the yardstick of velk's own
   work; and against the system's C library, so that a leaner start of velk shows. */
#include <fcntl.h>
#include <unistd.h>

static unsigned char block[65536];

int main(void) {
  const int input = open("velk.in", O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    return 2;
  }
  while (read(input, block, sizeof block) > 0) {
  }
  close(input);
  const int output = open("velk.out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (output < 0) {
    return 5;
  }
  const int written = write(output, "0\r\n", 3) == 3;
  return close(output) == 0 && written ? 0 : 101;
}
