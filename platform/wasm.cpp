// The system of a WebAssembly build (emscripten) that runs under Node: the files are the
// host's, reached through emscripten's POSIX calls over Node's own (NODERAWFS). Node gives a
// program no signals, no lock of a file and no waiting on a FIFO or a device, so a run here
// is never stopped by the user's interrupt, never waits for another run's velk.out and is
// never held from a signal: the lock and the held signals are the native programs' alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/failure_numbers.h"
#include "platform/platform.h"

namespace velk::platform {

static_assert(CurrentFolder == AT_FDCWD);

namespace {

// The errno values of Linux for those that emscripten numbers its own way (WASI's order): a
// failure number that is the system's own error number is Linux's, as native velk gives it
// on the machines the package is held to.
struct LinuxErrno {
  int error;
  std::int16_t onLinux;
};
constexpr LinuxErrno linuxErrnos[] = {
    {EPERM, 1},    {ENOENT, 2},      {EINTR, 4},    {EIO, 5},         {ENXIO, 6},
    {EBADF, 9},    {EAGAIN, 11},     {ENOMEM, 12},  {EACCES, 13},     {EFAULT, 14},
    {EBUSY, 16},   {EEXIST, 17},     {ENODEV, 19},  {ENOTDIR, 20},    {EISDIR, 21},
    {EINVAL, 22},  {ENFILE, 23},     {EMFILE, 24},  {ETXTBSY, 26},    {EFBIG, 27},
    {ENOSPC, 28},  {ESPIPE, 29},     {EROFS, 30},   {EPIPE, 32},      {ENAMETOOLONG, 36},
    {ENOLCK, 37},  {ENOSYS, 38},     {ELOOP, 40},   {EOVERFLOW, 75},  {EOPNOTSUPP, 95},
    {ESTALE, 116}, {EREMOTEIO, 121}, {EDQUOT, 122}, {ENOMEDIUM, 123}, {ECANCELED, 125},
};

// The one errno table names what it names; an errno it passes through as it is becomes
// Linux's number for it (an errno no row here holds stays as emscripten numbers it).
std::int16_t WasmErrorNumber(void* /*context*/, Operation operation, int error) {
  const std::int16_t number = ErrorNumber(operation, error);
  if (number != error) {
    return number;
  }
  for (const LinuxErrno& known : linuxErrnos) {
    if (known.error == error) {
      return known.onLinux;
    }
  }
  return number;
}

constexpr int Search = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

int WasmOpen(void* /*context*/, int folder, const char* path, Opening opening,
             const int* /*stop*/) {
  constexpr mode_t OrdinaryFile = 0666;
  switch (opening) {
  case Opening::Input:
    return ::openat(folder, path, O_RDONLY | O_CLOEXEC);
  case Opening::Output:
    return ::openat(folder, path, O_WRONLY | O_CREAT | O_CLOEXEC, OrdinaryFile);
  case Opening::Folder:
    break;
  }
  return ::openat(folder, path, Search);
}

ssize_t WasmRead(void* /*context*/, int handle, void* bytes, std::size_t count,
                 const int* /*stop*/) {
  return ::read(handle, bytes, count);
}

ssize_t WasmWrite(void* /*context*/, int handle, const void* bytes, std::size_t count,
                  const int* /*stop*/) {
  return ::write(handle, bytes, count);
}

int WasmClose(void* /*context*/, int handle) { return ::close(handle); }

// An ordinary file is emptied without a lock; a FIFO or a device is left as it is.
int WasmClaim(void* /*context*/, int handle, const int* /*stop*/) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) {
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    return LeftAsItIs;
  }
  return ::ftruncate(handle, 0) == 0 ? Emptied : -1;
}

int interruptFlag = 0; // never set: no signal reaches the program

} // namespace

const SystemCalls systemCalls = {WasmOpen,  WasmRead,  WasmWrite,
                                 WasmClose, WasmClaim, WasmErrorNumber};

// Node opens the three standard streams of every program.
void KeepStandardStreamsOpen() {}

void WriteStandardOutput(const char* text, std::uint16_t length) {
  if (::write(STDOUT_FILENO, text, length) < 0) {
    return; // a report line that cannot be written is given up: the status says it all
  }
}

void TakeOverSignals() {}
void HoldTerminationWhileWriting() {}
void TakeTerminationAsInterrupt() {}
void GiveBackInterrupt() {}

const int* InterruptFlag() { return &interruptFlag; }

int InterruptSignal() { return 0; }

void EndProcess(std::uint8_t status) { ::_exit(status); }

} // namespace velk::platform
