// Runs two programs in turn, pair after pair, in the current folder, and prints the median
// wall time of each (in microseconds) and the median of the pairs' ratios. Taking them in
// turn lets both share whatever the machine is doing at the time.
// Usage: time_pairs PAIRS PROGRAM BASELINE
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
  if (argc != 4) {
    std::fputs("usage: time_pairs PAIRS PROGRAM BASELINE\n", stderr);
    return 2;
  }
  const int pairs = std::atoi(argv[1]);
  std::vector<double> program;
  std::vector<double> baseline;
  std::vector<double> ratios;
  for (int pair = -2; pair < pairs; ++pair) { // two pairs to warm the caches, not counted
    const double a = Microseconds(argv[2]);
    const double b = Microseconds(argv[3]);
    if (a < 0 || b < 0) {
      std::fputs("time_pairs: a run failed\n", stderr);
      return 1;
    }
    if (pair >= 0) {
      program.push_back(a);
      baseline.push_back(b);
      ratios.push_back(a / b);
    }
  }
  std::printf("%.0f %.0f %.2f\n", Median(program), Median(baseline), Median(ratios));
  return 0;
}
