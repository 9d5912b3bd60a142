#pragma once

#include <string>

#include "explain/core.h"
#include "explain/input_trace.h"

// The system beneath a watched run: the input is the file velk-explain was given, every
// byte read goes to the trace, and nothing is ever created.
namespace explain {

class WatchedSystem {
public:
  // path "-" is standard input; input receives the bytes. below reaches the files.
  WatchedSystem(const std::string& path, InputTrace& input, const platform::System& below);
  WatchedSystem(const WatchedSystem&) = delete;
  WatchedSystem& operator=(const WatchedSystem&) = delete;

  // The system the watched run goes through.
  platform::System Platform();

  const std::string& inputPath;
  InputTrace& trace;
  const platform::System beneath;
  int inputHandle = -1; // once opened
};

} // namespace explain
