#include "textio/text_file.h"

#include <cstring>

#include "platform/platform.h"
#include "textio/failure_stop.h"

namespace velk {

void EmptyBuffer(TextFile& file) {
  file.fillCount = 0;
  file.position = 0;
  reading::SealText(file.buffer.bytes, 0);
}

int ReadNextBlock(Frame& frame, TextFile& file) {
  EmptyBuffer(file);
  if (file.atEnd) {
    return EndOfInput;
  }
  std::uint32_t count = 0;
  const std::int16_t result =
      platform::ReadBlock(frame.system, file.handle, file.buffer.bytes, ReadBlockSize, count);
  if (result == platform::Interrupted) {
    UserBreak(frame);
  }
  if (result != 0) {
    frame.failureCode = result;
    return EndOfInput;
  }
  file.fillCount = count;
  reading::SealText(file.buffer.bytes, count);
  file.atEnd = count == 0;
  return count == 0 ? EndOfInput : file.buffer.bytes[0];
}

void BindName(TextFile& file, const char* name) {
  std::strncpy(file.name, name, MaxNameLength);
  // strncpy writes no terminator when name has 79 characters or more.
  file.name[MaxNameLength] = '\0';
  file.state = FileState::Closed;
  EmptyBuffer(file);
  file.atEnd = false;
}

namespace {

// Empties the buffer and opens the bound file in `state` by open(system, name, handle); a
// refused open leaves it Closed. A pending failure is not looked at.
template <typename OpenService>
void Open(Frame& frame, TextFile& file, FileState state, OpenService open) {
  EmptyBuffer(file);
  file.atEnd = false;
  const std::int16_t result = open(frame.system, file.name, file.handle);
  if (result == platform::Interrupted) {
    UserBreak(frame);
  }
  if (result != 0) {
    frame.failureCode = result;
    return;
  }
  file.state = state;
}

} // namespace

void OpenExisting(Frame& frame, TextFile& file) {
  Open(frame, file, FileState::OpenForReading, platform::OpenExisting);
}

void CreateForWriting(Frame& frame, TextFile& file) {
  bool emptied = false;
  Open(frame, file, FileState::OpenForWriting,
       [&emptied](const platform::System& system, const char* name, int& handle) {
         return platform::CreateFile(system, name, handle, emptied);
       });
  if (emptied) {
    // The file holds nothing now, until its close: from here on the stop request is not
    // heeded, so that a stop never leaves it empty. What is left of the run is a write of a
    // few bytes and the close, which then end it as they would have without the stop.
    frame.system.stop = &platform::NeverStop;
  }
}

void EnterFolder(Frame& frame, const char* path) {
  int handle = -1;
  const std::int16_t result = platform::OpenFolder(frame.system, path, handle);
  if (result == platform::Interrupted) {
    UserBreak(frame);
  }
  if (result != 0) {
    frame.failureCode = result;
    return;
  }
  frame.folderHandle = handle;
  frame.system.folder = handle;
}

void WriteOutBuffer(Frame& frame, TextFile& file) {
  const auto count = static_cast<std::uint16_t>(file.position); // at most BufferSize
  file.position = 0;
  if (count == 0) {
    return;
  }
  const std::int16_t result =
      platform::WriteBlock(frame.system, file.handle, file.buffer.bytes, count);
  if (result != 0 && result != platform::Interrupted) {
    frame.failureCode = result;
  }
}

void CloseFile(Frame& frame, TextFile& file) {
  switch (file.state) {
  case FileState::Closed:
    frame.failureCode = failure::FileNotOpen;
    return;
  case FileState::OpenForWriting:
    WriteOutBuffer(frame, file);
    break;
  case FileState::OpenForReading:
    break;
  }
  file.state = FileState::Closed;
  EmptyBuffer(file);
  const std::int16_t error = platform::CloseHandle(frame.system, file.handle);
  if (error != 0) {
    frame.failureCode = error;
  }
}

} // namespace velk
