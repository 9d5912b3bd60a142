#pragma once

#include "batch/command_line.h"

// Many folders solved in one process, each by velk::Solver::SolveFolder, on worker threads
// that take the folders in the order they are listed.
namespace batch {

// The exit statuses of velk-batch.
inline constexpr int AllSolved = 0;
inline constexpr int SomeFailed = 1;
inline constexpr int BadCommandLine = 2;
inline constexpr int OwnFileFailed = 3; // the list could not be read, or an output written
inline constexpr int Interrupted = 255;

// The descriptors a batch reads its list from and writes to.
struct Streams {
  int list = 0;     // the folders' names, when the command line names none
  int output = 1;   // the failed folders' lines, or the JSON lines with --jsonl -
  int messages = 2; // the progress line, the summary and velk-batch's own failures
};

// Solves the folders of the options and returns the exit status. Once *stop is nonzero no
// further folder starts and the folders in progress end as a stopped run; when SIGINT has a
// handler, a worker blocked in a call (a FIFO that nobody opens) is sent SIGINT, so that the
// call returns.
int RunBatch(const Options& options, const Streams& streams, const int* stop);

} // namespace batch
