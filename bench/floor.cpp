// The floor of a run: open velk.in and read it in blocks as velk does, create velk.out and
// write one line to it, and nothing else: the cost of the system calls alone.
#include <fcntl.h>
#include <unistd.h>

int main() {
  const int input = open("velk.in", O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    return 2;
  }
  unsigned char block[128];
  while (read(input, block, sizeof block) > 0) {
  }
  close(input);
  const int output = open("velk.out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (output < 0) {
    return 5;
  }
  const bool written = write(output, "0\r\n", 3) == 3;
  return close(output) == 0 && written ? 0 : 101;
}
