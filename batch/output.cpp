#include "batch/output.h"

#include <unistd.h>

#include <cerrno>

namespace batch {

bool WriteAll(int handle, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(handle, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

Output::Output(int descriptor) : handle(descriptor), lineByLine(::isatty(descriptor) == 1) {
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
  if (!Failed() && !buffer.empty() && !WriteAll(handle, buffer)) {
    error = errno;
    failed.store(true, std::memory_order_release);
  }
  buffer.clear();
}

} // namespace batch
