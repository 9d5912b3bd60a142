// Runs a program and its baselines in turn, round after round, in the current folder, and
// prints the median wall time of the program (in microseconds), then for each baseline its
// median and the median of the rounds' ratios of the program to it. Taking them in turn lets
// all share whatever the machine is doing at the time.
// Usage: time_pairs ROUNDS PROGRAM BASELINE...
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The wall time of one run of program, or a negative one when it did not end with 0.
double Microseconds(char* program) {
  char* arguments[] = {program, nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: time_pairs ROUNDS PROGRAM BASELINE...\n", stderr);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const auto programs = static_cast<std::size_t>(argc - 2); // the program, then its baselines
  std::vector<std::vector<double>> times(programs);
  std::vector<std::vector<double>> ratios(programs);
  for (int round = -2; round < rounds; ++round) { // two rounds to warm the caches, not counted
    std::vector<double> time(programs);
    for (std::size_t p = 0; p < programs; ++p) {
      time[p] = Microseconds(argv[p + 2]);
      if (time[p] < 0) {
        std::fprintf(stderr, "time_pairs: a run of %s failed\n", argv[p + 2]);
        return 1;
      }
    }
    for (std::size_t p = 0; round >= 0 && p < programs; ++p) {
      times[p].push_back(time[p]);
      ratios[p].push_back(time[0] / time[p]);
    }
  }
  std::printf("%.0f", Median(times[0]));
  for (std::size_t p = 1; p < programs; ++p) {
    std::printf(" %.0f %.2f", Median(times[p]), Median(ratios[p]));
  }
  std::printf("\n");
  return 0;
}
