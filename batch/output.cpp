#include "batch/output.h"

#include <algorithm>

#include "batch/system.h"

namespace batch {

namespace {

std::uint64_t Lines(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

void Screen::Draw(std::string line) {
  const std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    return;
  }
  shown = std::move(line);
  Show();
}

void Screen::Erase() {
  const std::lock_guard lock(mutex);
  Clear();
  shown.clear();
}

void Screen::Clear() const {
  if (!shown.empty()) {
    (void)system::WriteAll(handle, "\r\x1b[K", stop);
  }
}

void Screen::Show() const {
  if (!shown.empty()) {
    (void)system::WriteAll(handle, "\r" + shown + "\x1b[K", stop);
  }
}

Output::Output(int stream, const int* stopFlag, Screen* terminal)
    : handle(stream), stop(stopFlag), lineByLine(system::IsTerminal(stream)),
      screen(lineByLine ? terminal : nullptr) {
  buffer.reserve(Capacity);
}

Output::~Output() { Flush(); }

void Output::Write(std::string_view lines) {
  const std::lock_guard lock(mutex);
  if (Failed()) {
    notWritten += Lines(lines);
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

void Output::FlushUnlessBusy() {
  const std::unique_lock lock(mutex, std::try_to_lock);
  if (lock.owns_lock()) {
    WriteBuffer();
  }
}

std::uint64_t Output::LinesNotWritten() {
  const std::lock_guard lock(mutex);
  return notWritten;
}

void Output::WriteBuffer() {
  if (!Failed() && !buffer.empty()) {
    std::string_view rest = buffer;
    const auto write = [&] { return system::WriteText(handle, rest, stop); };
    error = screen != nullptr ? screen->Around(write) : write();
    if (error != 0) {
      notWritten += Lines(rest);
      failed.store(true, std::memory_order_release);
    }
  }
  buffer.clear();
}

} // namespace batch
