/* The floor of many runs in one process: for each folder of a NUL-separated list, open its
   velk.in, read it in blocks of 64 KiB, close it, create its velk.out, write one line and
   close it, and nothing else, on N threads that take the folders in turn.
   Usage: velk_batch_floor N LIST */
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { BlockSize = 65536, MaxThreads = 1024, MaxPath = 4096 };

static char** folders;
static size_t folderCount;
static atomic_size_t next;
static atomic_int failures;

static void Touch(const char* folder, unsigned char* block) {
  char path[MaxPath];
  snprintf(path, sizeof path, "%s/velk.in", folder);
  const int input = open(path, O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    atomic_fetch_add(&failures, 1);
    return;
  }
  while (read(input, block, BlockSize) > 0) {
  }
  close(input);
  snprintf(path, sizeof path, "%s/velk.out", folder);
  const int output = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (output < 0 || write(output, "0\r\n", 3) != 3 || close(output) != 0) {
    atomic_fetch_add(&failures, 1);
  }
}

static void* Work(void* unused) {
  (void)unused;
  unsigned char* block = malloc(BlockSize);
  for (size_t i; (i = atomic_fetch_add(&next, 1)) < folderCount;) {
    Touch(folders[i], block);
  }
  free(block);
  return NULL;
}

int main(int argc, char** argv) {
  const int threads = argc == 3 ? atoi(argv[1]) : 0;
  FILE* list = argc == 3 ? fopen(argv[2], "rb") : NULL;
  if (threads < 1 || threads > MaxThreads || list == NULL) {
    fprintf(stderr, "usage: velk_batch_floor N LIST\n");
    return 2;
  }
  size_t capacity = 0;
  char* name = NULL;
  size_t length = 0;
  ssize_t got;
  while ((got = getdelim(&name, &length, '\0', list)) > 0) {
    if (folderCount == capacity) {
      capacity = capacity * 2 + 1024;
      folders = realloc(folders, capacity * sizeof *folders);
    }
    folders[folderCount++] = strdup(name);
  }
  fclose(list);
  pthread_t workers[MaxThreads];
  for (int i = 0; i < threads; ++i) {
    pthread_create(&workers[i], NULL, Work, NULL);
  }
  for (int i = 0; i < threads; ++i) {
    pthread_join(workers[i], NULL);
  }
  return atomic_load(&failures) == 0 ? 0 : 1;
}
