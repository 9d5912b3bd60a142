/* Solves a network held in memory, fails on an invalid number, and solves the folder named
   by its argument, through the C interface; exits 0 when all three came out right. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <velk/velk.h>

int main(int argc, char** argv) {
  static const char network[] = "1 1 1\n5\n1 2\n1 3\n";
  int stop = 0;
  velk_outcome solved, failed, folder;
  if (argc != 3) {
    fprintf(stderr, "usage: consumer FOLDER RESULT\n");
    return 2;
  }
  solved = velk_solve(network, strlen(network), &stop);
  failed = velk_solve("1 1 x", 5, NULL);
  folder = velk_solve_folder(argv[1], &stop);
  printf("%d %d %s %d %d\n", solved.number, solved.result, failed.report, folder.number,
         folder.result);
  return solved.number == 0 && solved.result == 5 && failed.number == 106 &&
                 strncmp(failed.report, "Runtime error 106 at ", 21) == 0 && folder.number == 0 &&
                 folder.result == atoi(argv[2])
             ? 0
             : 1;
}
