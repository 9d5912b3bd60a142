/*
 * Moves a TextFile between Closed and its two open states and hands buffered output to the system.
 * BindName comes first, since both opens pass the bound name to the platform, which fills in the
 * handle that writing and closing use.
 */
#include "textio/text_file.h"

#include <cstring>

#include "platform/platform.h"
#include "textio/failure_stop.h"

namespace velk {

std::int16_t failureCode = 0;
TextFile inputFile{};
TextFile outputFile{};

void BindName(TextFile& file, const char* name) {
  std::strncpy(file.name, name, MaxNameLength);
  // strncpy writes no terminator when name has 79 characters or more.
  file.name[MaxNameLength] = '\0';
  file.state = FileState::Closed;
  EmptyBuffer(file);
  file.atEnd = false;
}

namespace {

// Empties the buffer and opens the bound file in `state`; a refused open leaves it Closed.
// A pending failure is not looked at.
void Open(TextFile& file, FileState state, std::int16_t (*open)(const char* name, int& handle)) {
  EmptyBuffer(file);
  file.atEnd = false;
  const std::int16_t result = open(file.name, file.handle);
  if (result == platform::Interrupted) {
    UserBreak();
  }
  if (result != 0) {
    failureCode = result;
    return;
  }
  file.state = state;
}

} // namespace

void OpenExisting(TextFile& file) { Open(file, FileState::OpenForReading, platform::OpenExisting); }

void CreateForWriting(TextFile& file) {
  Open(file, FileState::OpenForWriting, platform::CreateFile);
}

void WriteOutBuffer(TextFile& file) {
  const auto count = static_cast<std::uint16_t>(file.position); // at most BufferSize
  // Reset before the write, so a failed write still leaves the buffer empty and PutByte can go on
  // at index 0.
  file.position = 0;
  if (count == 0) {
    return;
  }
  const std::int16_t result = platform::WriteBlock(file.handle, file.buffer, count);
  if (result != 0 && result != platform::Interrupted) {
    failureCode = result;
  }
}

void CloseFile(TextFile& file) {
  switch (file.state) {
  case FileState::Closed:
    failureCode = failure::FileNotOpen;
    return;
  case FileState::OpenForWriting:
    // Must precede CloseHandle, as the write needs the open handle.
    WriteOutBuffer(file);
    break;
  case FileState::OpenForReading:
    break;
  }
  file.state = FileState::Closed;
  EmptyBuffer(file);
  const std::int16_t error = platform::CloseHandle(file.handle);
  if (error != 0) {
    // Replaces a failure that WriteOutBuffer has just stored; a successful close keeps it.
    failureCode = error;
  }
}

} // namespace velk
