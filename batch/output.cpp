#include "batch/output.h"

#include "batch/system.h"

namespace batch {

Output::Output(int stream) : handle(stream), lineByLine(system::IsTerminal(stream)) {
  buffer.reserve(Capacity);
}

Output::~Output() { Flush(); }

void Output::Write(std::string_view lines) {
  const std::lock_guard lock(mutex);
  if (Failed()) {
    return;
  }
  buffer.append(lines);
  if (lineByLine || buffer.size() >= Capacity) {
    WriteBuffer();
  }
}

void Output::Flush() {
  const std::lock_guard lock(mutex);
  WriteBuffer();
}

void Output::WriteBuffer() {
  if (!Failed() && !buffer.empty()) {
    error = system::WriteAll(handle, buffer);
    if (error != 0) {
      failed.store(true, std::memory_order_release);
    }
  }
  buffer.clear();
}

} // namespace batch
