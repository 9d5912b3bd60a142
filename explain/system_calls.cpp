/*
 * Routes a run's system calls through a table whose open, read, write and exit are replaced here.
 * The constructor installs it and the destructor restores the earlier one. The table and pointers
 * are shared, so watched runs must not nest, and the caller's strings must outlive the object.
 */
#include "explain/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace explain {

namespace {

// The table beneath, and where the watched calls deliver.
platform::SystemCalls beneath{};
platform::SystemCalls watched{};
const std::string* inputPath = nullptr;
std::string* bytesRead = nullptr;
std::string* reportText = nullptr;

int Open(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) != 0) {
    errno = EACCES; // never reached: velk-explain writes no result
    return -1;
  }
  if (path != velk::inputFile.name) { // such as /dev/null for a closed standard stream
    return beneath.open(path, flags, mode);
  }
  if (*inputPath == "-") {
    // A duplicate, so that closing the input's handle leaves descriptor 0 open.
    return ::dup(STDIN_FILENO);
  }
  return beneath.open(inputPath->c_str(), flags, mode);
}

ssize_t Read(int handle, void* bytes, std::size_t count) {
  const ssize_t got = beneath.read(handle, bytes, count);
  if (got > 0) {
    bytesRead->append(static_cast<const char*>(bytes), static_cast<std::size_t>(got));
  }
  return got;
}

ssize_t Write(int handle, const void* bytes, std::size_t count) {
  if (handle != STDOUT_FILENO) {
    return beneath.write(handle, bytes, count);
  }
  // The full count is returned because WriteBlock takes a shorter one for DiskFull.
  reportText->append(static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}

// Throwing leaves EndProcess before its abort, which any exit that returned would reach.
void Exit(int status) { throw ProcessEnd{status}; }

} // namespace

WatchedSystem::WatchedSystem(const std::string& path, std::string& read, std::string& reportLine)
    : previous(platform::systemCalls) {
  inputPath = &path;
  bytesRead = &read;
  reportText = &reportLine;
  beneath = *previous;
  watched = beneath; // members this file does not know stay as they are
  watched.open = Open;
  watched.read = Read;
  watched.write = Write;
  watched.exit = Exit;
  platform::systemCalls = &watched;
}

WatchedSystem::~WatchedSystem() {
  platform::systemCalls = previous;
  platform::GiveBackInterrupt();
}

std::uint64_t OffsetReadTo(const std::string& read) {
  const velk::TextFile& file = velk::inputFile;
  // Bytes still unread in the buffer are taken off: 5000 read, fillCount 904 and position 100 give
  // 5000 - 804 = 4196.
  return read.size() - static_cast<std::uint64_t>(file.fillCount - file.position);
}

} // namespace explain
