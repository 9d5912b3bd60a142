#pragma once

#include "batch/command_line.h"
#include "batch/system.h"

// Many folders solved in one process, each by velk::Solver::SolveFolder, on worker threads
// that take the folders in the order they are listed.
namespace batch {

// The exit statuses of velk-batch.
inline constexpr int AllSolved = 0;
inline constexpr int SomeFailed = 1;
inline constexpr int BadCommandLine = 2;
inline constexpr int OwnFileFailed = 3; // the list could not be read, or an output written
inline constexpr int Interrupted = 255;

// What each status means, as --help and velk-batch(1) list them.
struct StatusMeaning {
  int status;
  const char* text;
};
inline constexpr StatusMeaning StatusMeanings[] = {
    {AllSolved, "every folder was solved"},
    {SomeFailed, "a folder failed"},
    {BadCommandLine, "a bad command line; nothing was solved"},
    {OwnFileFailed, "the list of folders could not be read, or an output could not be written"},
    {Interrupted, "stopped by Ctrl-C, SIGTERM or SIGHUP"},
};

// Solves the folders of the options and returns the exit status. Once *stop is nonzero no
// further folder starts and the folders in progress end as a stopped run; when the stop is
// the process's interrupt (platform::InterruptFlag), a worker blocked in a call (a FIFO
// that nobody opens) is woken from it, so that the call returns.
int RunBatch(const Options& options, const system::Streams& streams, const int* stop);

} // namespace batch
