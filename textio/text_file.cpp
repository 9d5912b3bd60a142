#include "textio/text_file.h"

#include <cstring>

#include "platform/platform.h"

namespace velk {

std::int16_t failureCode = 0;
TextFile inputFile{};
TextFile outputFile{};

void BindName(TextFile& file, const char* name) {
  std::strncpy(file.name, name, MaxNameLength);
  file.name[MaxNameLength] = '\0';
  file.state = FileState::Closed;
  file.fillCount = 0;
  file.position = 0;
}

void OpenExisting(TextFile& file) {
  file.state = FileState::OpenForReading;
  file.fillCount = 0;
  file.position = 0;
  const std::int16_t error = platform::OpenExisting(file.name, file.handle);
  if (error != 0) {
    failureCode = error;
    file.state = FileState::Closed;
  }
}

void WriteOutBuffer(TextFile& file) {
  const std::uint16_t count = file.position;
  file.position = 0;
  if (count == 0) {
    return;
  }
  const std::int16_t error = platform::WriteBlock(file.handle, file.buffer, count);
  if (error != 0) {
    failureCode = error;
  }
}

void CloseFile(TextFile& file) {
  switch (file.state) {
  case FileState::Closed:
    failureCode = failure::FileNotOpen;
    return;
  case FileState::OpenForWriting:
    WriteOutBuffer(file);
    break;
  case FileState::OpenForReading:
    break;
  }
  file.state = FileState::Closed;
  file.fillCount = 0;
  file.position = 0;
  const std::int16_t error = platform::CloseHandle(file.handle);
  if (error != 0) {
    failureCode = error;
  }
}

} // namespace velk
