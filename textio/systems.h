#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.h"
#include "platform/platform.h"

// The systems that a run's files are reached through, as the callers of the solver make
// them: the solver names the platform's systems through the text files alone.
namespace velk {

// Where one run's files are: the calls that reach them, the folder their names are taken in
// and the caller's stop request (platform/platform.h says what each holds).
using System = platform::System;

// The files of this process, their names taken in the current folder. stop is the caller's
// stop request: null for none, else any nonzero value stops the run.
inline System FilesOfThisProcess(const int* stop) {
  return {&platform::systemCalls, nullptr, platform::CurrentFolder, stop};
}

// A system that holds one file, "velk.in", whose bytes are the ones given: it is read as a
// file is, and nothing else can be opened or created. The bytes are taken as they are, no
// copy: a null pointer with a nonzero size fails the first read. It serves one run at a
// time, and must outlive that run.
class InputInMemory {
public:
  InputInMemory(const void* bytes, std::size_t size)
      : memory{static_cast<const std::uint8_t*>(bytes), size, 0} {}
  InputInMemory(const InputInMemory&) = delete;
  InputInMemory& operator=(const InputInMemory&) = delete;
  ~InputInMemory() = default;

  // The system of this input, stopped by stop as FilesOfThisProcess is.
  System Files(const int* stop) {
    return {&platform::memoryCalls, &memory, platform::CurrentFolder, stop};
  }

private:
  platform::MemoryInput memory;
};

} // namespace velk
