// Solves a network held in memory, fails on an invalid number, and solves the folder named
// by its argument, through the C++ interface; exits 0 when all three came out right.
#include <velk/velk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: consumer FOLDER RESULT\n");
    return 2;
  }
  velk::Solver solver;
  const velk::Outcome solved = solver.Solve("1 1 1\n5\n1 2\n1 3\n");
  const velk::Outcome failed = solver.Solve("1 1 x");
  const velk::Outcome folder = velk::SolveFolder(argv[1]);
  std::printf("%d %d %s %d %d\n", solved.number, solved.result, failed.report, folder.number,
              folder.result);
  const bool right = solved.number == 0 && solved.result == 5 && failed.number == 106 &&
                     std::strncmp(failed.report, "Runtime error 106 at ", 21) == 0 &&
                     folder.number == 0 && folder.result == std::atoi(argv[2]);
  return right ? 0 : 1;
}
