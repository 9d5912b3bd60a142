#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace velk::platform {

// A system that holds one file, "velk.in", whose bytes are in memory: it is read as a file
// is, and nothing else can be opened or created.
struct MemoryInput {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t offset; // of the next byte to read
};

extern const SystemCalls memoryCalls; // the context is a MemoryInput

} // namespace velk::platform
