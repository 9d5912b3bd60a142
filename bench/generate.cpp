// Writes the velk.in of a hardest input to standard output; with no name, lists them.
#include <cstdio>
#include <cstring>

#include "tests/support/hard_inputs.h"

int main(int argc, char** argv) {
  for (const support::HardInput& input : support::hardInputs) {
    if (argc < 2) {
      std::printf("%-18s %s\n", input.name, input.shape);
    } else if (std::strcmp(argv[1], input.name) == 0) {
      std::fputs(support::InputText(input.numbers()).c_str(), stdout);
      return 0;
    }
  }
  return argc < 2 ? 0 : 1;
}
