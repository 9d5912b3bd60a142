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

// Solves the folders of the options and returns the exit status. Once *stop is nonzero no
// further folder starts and the folders in progress end as a stopped run; when the stop is
// the process's interrupt (platform::InterruptFlag), a worker blocked in a call (a FIFO
// that nobody opens) is woken from it, so that the call returns.
int RunBatch(const Options& options, const system::Streams& streams, const int* stop);

} // namespace batch
