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

int SystemOpen(void* /*context*/, int folder, const char* path, Opening opening) {
  constexpr mode_t OrdinaryFile = 0666;
#ifdef O_PATH
  constexpr int Search = O_PATH; // search permission is all a folder needs
#else
  constexpr int Search = O_RDONLY;
#endif
  switch (opening) {
  case Opening::Input:
    return ::openat(folder, path, O_RDONLY | O_CLOEXEC);
  case Opening::Output:
    return ::openat(folder, path, O_WRONLY | O_CREAT | O_CLOEXEC, OrdinaryFile);
  case Opening::Folder:
    break;
  }
  return ::openat(folder, path, Search | O_DIRECTORY | O_CLOEXEC);
}
ssize_t SystemRead(void* /*context*/, int handle, void* bytes, std::size_t count) {
  return ::read(handle, bytes, count);
}
ssize_t SystemWrite(void* /*context*/, int handle, const void* bytes, std::size_t count) {
  return ::write(handle, bytes, count);
}
int SystemClose(void* /*context*/, int handle) { return ::close(handle); }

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

} // namespace

const SystemCalls systemCalls = {SystemOpen,  SystemRead,  SystemWrite,
                                 SystemClose, SystemClaim, ErrnoNumber};

void KeepStandardStreamsOpen() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (::fcntl(stream, F_GETFD) < 0 && errno == EBADF) {
      // The lower streams are open by now, so the lowest free descriptor is this one.
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened > STDERR_FILENO) {
        (void)::close(opened);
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
