#pragma once

#include <string>

#include "explain/core.h"

// The system beneath a watched run: the input is the file velk-explain was given, every
// byte read is kept, and nothing is ever created.
namespace explain {

class WatchedSystem {
public:
  // path "-" is standard input; read receives the bytes. beneath reaches the files.
  WatchedSystem(const std::string& path, std::string& read, const platform::System& beneath);
  WatchedSystem(const WatchedSystem&) = delete;
  WatchedSystem& operator=(const WatchedSystem&) = delete;

  // The system the watched run goes through.
  platform::System Platform();

  const std::string& inputPath;
  std::string& bytesRead;
  const platform::System beneath;
};

// The byte offset of the input just behind the number that was read last.
std::uint64_t OffsetReadTo(const velk::TextFile& file, const std::string& read);

} // namespace explain
