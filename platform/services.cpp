// The file services of every system, over the calls of the run's system: each call made
// again while a signal cuts it short, until the stop is requested; the system's errors
// taken as failure numbers by its own table.
#include <cerrno>
#include <cstdint>

#include "platform/failure_numbers.h"
#include "platform/platform.h"

namespace velk::platform {

namespace {

// Makes a call, repeated while a signal cuts it short and no stop is requested. When the stop
// is, the result is Interrupted: the call may be blocked for good (a FIFO that nobody opens),
// so the caller must not make it again.
template <typename Call, typename Result>
std::int16_t Attempt(const System& system, Call call, Operation operation, Result& result) {
  for (;;) {
    result = call();
    if (result >= 0) {
      return 0;
    }
    const std::int16_t number = system.calls->errorNumber(system.context, operation, errno);
    if (number != CutShort) {
      return number;
    }
    if (StopRequested(system)) {
      return Interrupted;
    }
  }
}

std::int16_t Open(const System& system, const char* name, Opening opening, Operation operation,
                  int& handle) {
  int opened = -1;
  const std::int16_t result = Attempt(
      system,
      [&] { return system.calls->open(system.context, system.folder, name, opening, system.stop); },
      operation, opened);
  if (result == 0) {
    handle = opened;
  }
  return result;
}

} // namespace

std::int16_t OpenExisting(const System& system, const char* name, int& handle) {
  return Open(system, name, Opening::Input, Operation::Open, handle);
}

std::int16_t CreateFile(const System& system, const char* name, int& handle, bool& emptied) {
  // Not emptied by the open: only the run that holds the lock may empty the file.
  int opened = -1;
  std::int16_t result = Open(system, name, Opening::Output, Operation::Create, opened);
  if (result != 0) {
    return result;
  }
  int claimed = 0;
  result = Attempt(
      system, [&] { return system.calls->claim(system.context, opened, system.stop); },
      Operation::Create, claimed);
  if (result != 0) {
    (void)system.calls->close(system.context, opened);
    return result;
  }
  handle = opened;
  emptied = claimed == Emptied;
  return 0;
}

std::int16_t ReadBlock(const System& system, int handle, std::uint8_t* bytes, std::uint32_t size,
                       std::uint32_t& count) {
  count = 0;
  if (StopRequested(system)) {
    return Interrupted;
  }
  ssize_t got = 0;
  const std::int16_t result = Attempt(
      system, [&] { return system.calls->read(system.context, handle, bytes, size, system.stop); },
      Operation::Read, got);
  if (result == 0) {
    count = static_cast<std::uint32_t>(got);
  }
  return result;
}

std::int16_t WriteBlock(const System& system, int handle, const std::uint8_t* bytes,
                        std::uint16_t count) {
  ssize_t written = 0;
  const std::int16_t result = Attempt(
      system,
      [&] { return system.calls->write(system.context, handle, bytes, count, system.stop); },
      Operation::Write, written);
  if (result != 0) {
    return result;
  }
  return written < count ? failure::DiskFull : std::int16_t{0};
}

std::int16_t CloseHandle(const System& system, int handle) {
  // The handle is released even when a signal cuts the close short, so it is never repeated.
  if (system.calls->close(system.context, handle) == 0) {
    return 0;
  }
  const std::int16_t number = system.calls->errorNumber(system.context, Operation::Close, errno);
  return number == CutShort ? std::int16_t{0} : number;
}

std::int16_t OpenFolder(const System& system, const char* path, int& handle) {
  return Open(system, path, Opening::Folder, Operation::Folder, handle);
}

} // namespace velk::platform
