#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "platform/failure_numbers.h"
#include "platform/platform.h"

namespace platform {

static_assert(CurrentFolder == AT_FDCWD);

namespace {

int SystemOpen(void* /*context*/, int folder, const char* path, int flags, mode_t mode) {
  return ::openat(folder, path, flags, mode);
}
ssize_t SystemRead(void* /*context*/, int handle, void* bytes, std::size_t count) {
  return ::read(handle, bytes, count);
}
ssize_t SystemWrite(void* /*context*/, int handle, const void* bytes, std::size_t count) {
  return ::write(handle, bytes, count);
}
int SystemClose(void* /*context*/, int handle) { return ::close(handle); }
int SystemDescriptorFlags(void* /*context*/, int handle) { return ::fcntl(handle, F_GETFD); }

// The lock is asked for without blocking, again every millisecond while another open file
// holds it, so that a stop ends the wait on any thread. It belongs to the open file, not to
// the process: two runs of one process exclude each other as two processes do. Where the
// file system has no locks, the file is written without one, as it always was.
int SystemClaim(void* /*context*/, int handle, const int* stop) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) {
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    return 0; // a FIFO or a device is neither locked nor emptied
  }
  while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
      break;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return -1;
    }
    if (stop != nullptr && __atomic_load_n(stop, __ATOMIC_RELAXED) != 0) {
      errno = EINTR;
      return -1;
    }
    const timespec pause{0, 1000000};
    (void)::nanosleep(&pause, nullptr);
  }
  return ::ftruncate(handle, 0);
}

int interruptFlag = 0;
struct sigaction previousInterrupt {};
bool interruptTakenOver = false;

extern "C" void RecordInterrupt(int /*signal*/) {
  __atomic_store_n(&interruptFlag, 1, __ATOMIC_RELAXED);
}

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

std::int16_t Open(const System& system, const char* name, int flags, Operation operation,
                  int& handle) {
  constexpr mode_t OrdinaryFile = 0666;
  int opened = -1;
  const std::int16_t result = Attempt(
      system,
      [&] { return system.calls->open(system.context, system.folder, name, flags, OrdinaryFile); },
      operation, opened);
  if (result == 0) {
    handle = opened;
  }
  return result;
}

} // namespace

const SystemCalls systemCalls = {SystemOpen,  SystemRead,  SystemWrite,
                                 SystemClose, SystemClaim, SystemDescriptorFlags,
                                 ErrnoNumber};

std::int16_t OpenExisting(const System& system, const char* name, int& handle) {
  return Open(system, name, O_RDONLY | O_CLOEXEC, Operation::Open, handle);
}

std::int16_t CreateFile(const System& system, const char* name, int& handle) {
  // Not emptied by the open: only the run that holds the lock may empty the file.
  int opened = -1;
  std::int16_t result =
      Open(system, name, O_WRONLY | O_CREAT | O_CLOEXEC, Operation::Create, opened);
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
      system, [&] { return system.calls->read(system.context, handle, bytes, size); },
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
      system, [&] { return system.calls->write(system.context, handle, bytes, count); },
      Operation::Write, written);
  if (result != 0) {
    return result;
  }
  return written < count ? failure::DiskFull : 0;
}

std::int16_t CloseHandle(const System& system, int handle) {
  // The handle is released even when a signal cuts the close short, so it is never repeated.
  if (system.calls->close(system.context, handle) == 0) {
    return 0;
  }
  const std::int16_t number = system.calls->errorNumber(system.context, Operation::Close, errno);
  return number == CutShort ? 0 : number;
}

std::int16_t OpenFolder(const System& system, const char* path, int& handle) {
#ifdef O_PATH
  constexpr int Search = O_PATH; // search permission is all a folder needs
#else
  constexpr int Search = O_RDONLY;
#endif
  return Open(system, path, Search | O_DIRECTORY | O_CLOEXEC, Operation::Folder, handle);
}

void KeepStandardStreamsOpen(const SystemCalls& calls) {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (calls.descriptorFlags(nullptr, stream) < 0 && errno == EBADF) {
      // The lower streams are open by now, so the lowest free descriptor is this one.
      const int opened = calls.open(nullptr, AT_FDCWD, "/dev/null", O_RDWR, 0);
      if (opened > STDERR_FILENO) {
        (void)calls.close(nullptr, opened);
      }
    }
  }
}

void WriteStandardOutput(const char* text, std::uint16_t length) {
  (void)::write(STDOUT_FILENO, text, length);
}

void TakeOverSignals() {
  // A closed pipe or a file-size limit must fail the write with EPIPE or EFBIG, not end the
  // process with a signal: the exit status has to be the error number all the same. The
  // process ends right after its runs, so these are never put back.
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
    return; // a background job started with the interrupt ignored keeps it ignored
  }
  struct sigaction recording {};
  recording.sa_handler = RecordInterrupt;
  sigemptyset(&recording.sa_mask);
  recording.sa_flags = 0; // no SA_RESTART: a blocked open or read returns with EINTR
  interruptTakenOver = sigaction(SIGINT, &recording, &previousInterrupt) == 0;
}

void GiveBackInterrupt() {
  if (interruptTakenOver) {
    (void)sigaction(SIGINT, &previousInterrupt, nullptr);
    interruptTakenOver = false;
  }
}

const int* InterruptFlag() { return &interruptFlag; }

void EndProcess(std::uint8_t status) { ::_exit(status); }

} // namespace platform
