/* Solves a network held in memory, fails on an invalid number, and solves the folder named
   by its argument, through the C interface; prints the version of velk.h first, and exits 0
   when all three came out right and the version's numbers make its text. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <velk/velk.h>

int main(int argc, char** argv) {
  static const char network[] = "1 1 1\n5\n1 2\n1 3\n";
  int stop = 0;
  char version[32];
  velk_outcome solved, failed, folder;
  if (argc != 3) {
    fprintf(stderr, "usage: consumer FOLDER RESULT\n");
    return 2;
  }
  snprintf(version, sizeof version, "%d.%d.%d", VELK_VERSION_MAJOR, VELK_VERSION_MINOR,
           VELK_VERSION_PATCH);
  solved = velk_solve(network, strlen(network), &stop);
  failed = velk_solve("1 1 x", 5, NULL);
  folder = velk_solve_folder(argv[1], &stop);
  printf("velk %s %d %d %s %d %d\n", VELK_VERSION, solved.number, solved.result, failed.report,
         folder.number, folder.result);
  return strcmp(version, VELK_VERSION) == 0 && solved.number == 0 && solved.result == 5 &&
                 failed.number == 106 && strncmp(failed.report, "Runtime error 106 at ", 21) == 0 &&
                 folder.number == 0 && folder.result == atoi(argv[2])
             ? 0
             : 1;
}
