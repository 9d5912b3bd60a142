// The median wall time, in microseconds, of velk_solve on the bytes of a file, in process:
// the solve alone, without the start of a process or the reading of a file, as the package
// for Node times its own.
// Usage: velk_solve_time FILE [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "velk/velk.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velk_solve_time FILE [ROUNDS]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 11;
  velk::Solver solver;
  (void)solver.Solve(bytes); // the tables touched once
  std::vector<double> times;
  const auto begin = std::chrono::steady_clock::now();
  // At least the rounds asked for, and 0.2 s.
  while (static_cast<long>(times.size()) < rounds ||
         std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(200)) {
    const auto start = std::chrono::steady_clock::now();
    const velk::Outcome outcome = solver.Solve(bytes);
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    if (outcome.number != 0 && outcome.number != 106 && outcome.number != 201) {
      return 1;
    }
  }
  std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
  std::printf("%.1f\n", times[times.size() / 2]);
  return 0;
}
