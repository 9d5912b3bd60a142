#pragma once

#include <string>

#include "explain/core.h"

// The system beneath a watched run: the input is the file velk-explain was given, every
// byte read is kept, the report line is kept instead of printed, nothing is ever created,
// and the end of the process is an exception.
namespace explain {

struct ProcessEnd {
  int status;
};

// In place for the life of this object, over the table that was in place before.
class WatchedSystem {
public:
  // path "-" is standard input. read and reportLine receive the bytes.
  WatchedSystem(const std::string& path, std::string& read, std::string& reportLine);
  ~WatchedSystem();
  WatchedSystem(const WatchedSystem&) = delete;
  WatchedSystem& operator=(const WatchedSystem&) = delete;

private:
  const platform::SystemCalls* previous;
};

// The byte offset of the input just behind the number that was read last.
std::uint64_t OffsetReadTo(const std::string& read);

} // namespace explain
