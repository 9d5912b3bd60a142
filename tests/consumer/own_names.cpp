// A program with names of its own that velk's core also has inside it, a C handler
// RecordInterrupt and a namespace platform with an ErrorNumber of the same signature: it
// links the static library without a clash and solves the folder named by its argument;
// exits 0 when its own names and velk's result both came out right.
#include <velk/velk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

extern "C" void RecordInterrupt(int signal);

namespace {
volatile std::sig_atomic_t recorded = 0;
}

extern "C" void RecordInterrupt(int signal) { recorded = signal; }

namespace platform {
enum class Operation : unsigned char { Open };
short ErrorNumber(Operation /*operation*/, int error) { return static_cast<short>(error + 1); }
} // namespace platform

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: own_names FOLDER RESULT\n");
    return 2;
  }
  RecordInterrupt(SIGINT);
  const velk_outcome folder = velk_solve_folder(argv[1], nullptr);
  std::printf("%d %d %d %d\n", static_cast<int>(recorded),
              platform::ErrorNumber(platform::Operation::Open, 1), folder.number, folder.result);
  const bool right = recorded == SIGINT &&
                     platform::ErrorNumber(platform::Operation::Open, 1) == 2 &&
                     folder.number == 0 && folder.result == std::atoi(argv[2]);
  return right ? 0 : 1;
}
