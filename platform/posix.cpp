#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/failure_numbers.h"
#include "platform/platform.h"

namespace velk::platform {

static_assert(CurrentFolder == AT_FDCWD);

namespace {

bool Stopped(const int* stop) { return __atomic_load_n(stop, __ATOMIC_RELAXED) != 0; }

// How long one step of a wait lasts: a stop ends the wait within a step.
constexpr int WaitStepMilliseconds = 20;

// Waits in steps until the handle has the events (or its other end has gone): 0, or -1 with
// EINTR once the stop is requested.
int WaitFor(int handle, short events, const int* stop) {
  pollfd waiting{handle, events, 0};
  for (;;) {
    if (Stopped(stop)) {
      errno = EINTR;
      return -1;
    }
    const int ready = ::poll(&waiting, 1, WaitStepMilliseconds);
    if (ready > 0) {
      return 0;
    }
    if (ready < 0 && errno != EINTR) {
      return -1;
    }
  }
}

// Closes a handle that is of no use after all, keeping the errno of what went wrong.
int Discard(int handle) {
  const int error = errno;
  (void)::close(handle);
  errno = error;
  return -1;
}

// The input is opened without waiting, so that a FIFO that no program writes yet holds no
// call that a stop cannot end. A blocking open of a FIFO would wait for a writer, and its
// read for the writer's bytes or its end; here a FIFO that no writer holds waits until one
// has written, or has come and gone, in steps. The handle stays non-blocking: a read that
// would wait is a wait in steps too, so the meaning of every FIFO, terminal or device is
// that of the blocking calls.
int OpenInput(int folder, const char* path, const int* stop) {
  const int opened = ::openat(folder, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) {
    return -1;
  }
  struct stat status {};
  if (::fstat(opened, &status) != 0) {
    return Discard(opened);
  }
  if (!S_ISFIFO(status.st_mode)) {
    return opened;
  }
#ifdef SPLICE_F_NONBLOCK
  // tee copies from the FIFO without taking anything out of it: it tells a FIFO that a writer
  // holds (bytes, or EAGAIN) from one that none does (0), where a read would take the bytes.
  int probe[2];
  if (::pipe2(probe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return Discard(opened);
  }
  const bool writerless = ::tee(opened, probe[1], 1, SPLICE_F_NONBLOCK) == 0;
  (void)::close(probe[0]);
  (void)::close(probe[1]);
  // poll wakes once a writer has written, or has come and gone without a word.
  return writerless && WaitFor(opened, POLLIN, stop) != 0 ? Discard(opened) : opened;
#else
  return opened;
#endif
}

// A FIFO opened for writing without waiting fails with ENXIO while no program reads it; it is
// opened again in steps until one does, as a blocking open would wait. ENXIO of anything
// else (a device that is not there) is taken by a blocking open, for its own error.
int OpenOutput(int folder, const char* path, const int* stop) {
  constexpr mode_t OrdinaryFile = 0666;
  constexpr int Output = O_WRONLY | O_CREAT | O_CLOEXEC;
  for (;;) {
    const int opened = ::openat(folder, path, Output | O_NONBLOCK, OrdinaryFile);
    if (opened >= 0 || errno != ENXIO) {
      return opened;
    }
    struct stat status {};
    if (::fstatat(folder, path, &status, 0) != 0 || !S_ISFIFO(status.st_mode)) {
      return ::openat(folder, path, Output, OrdinaryFile);
    }
    if (Stopped(stop)) {
      errno = EINTR;
      return -1;
    }
    (void)::poll(nullptr, 0, WaitStepMilliseconds);
  }
}

#ifdef O_PATH
constexpr int Search = O_PATH | O_DIRECTORY | O_CLOEXEC; // search permission is all it needs
#else
constexpr int Search = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A folder whose path is longer than the system takes in one call is opened a part at a
// time, each in the folder before it: the longest part that the system takes and that ends
// at a slash, then the rest, so that the path may be of any length.
int OpenFolderInParts(int folder, const char* path) {
  int at = folder;
  for (;;) {
    std::size_t length = std::strlen(path);
    char part[PATH_MAX];
    if (length >= PATH_MAX) {
      length = PATH_MAX - 1;
      while (length > 0 && path[length - 1] != '/') {
        --length;
      }
    }
    int opened = -1;
    if (length == 0) {
      errno = ENAMETOOLONG; // a name longer than any folder's
    } else {
      std::memcpy(part, path, length);
      part[length] = '\0';
      opened = ::openat(at, part, Search);
    }
    if (at != folder) {
      const int error = errno;
      (void)::close(at);
      errno = error;
    }
    path += length;
    while (*path == '/') {
      ++path; // the rest is taken in the folder just opened, never from the root
    }
    if (opened < 0 || *path == '\0') {
      return opened;
    }
    at = opened;
  }
}

int SystemOpen(void* /*context*/, int folder, const char* path, Opening opening, const int* stop) {
  switch (opening) {
  case Opening::Input:
    return OpenInput(folder, path, stop);
  case Opening::Output:
    return OpenOutput(folder, path, stop);
  case Opening::Folder:
    break;
  }
  const int opened = ::openat(folder, path, Search);
  return opened < 0 && errno == ENAMETOOLONG ? OpenFolderInParts(folder, path) : opened;
}

// The files are non-blocking: a FIFO or a device that has nothing to give, or no room to
// take, is waited for in steps until it has, and the transfer made again.
template <typename Transfer>
ssize_t WhenReady(int handle, short events, const int* stop, Transfer transfer) {
  for (;;) {
    const ssize_t done = transfer();
    if (done >= 0 || errno != EAGAIN) {
      return done;
    }
    if (WaitFor(handle, events, stop) != 0) {
      return -1;
    }
  }
}
ssize_t SystemRead(void* /*context*/, int handle, void* bytes, std::size_t count, const int* stop) {
  return WhenReady(handle, POLLIN, stop, [&] { return ::read(handle, bytes, count); });
}
ssize_t SystemWrite(void* /*context*/, int handle, const void* bytes, std::size_t count,
                    const int* stop) {
  return WhenReady(handle, POLLOUT, stop, [&] { return ::write(handle, bytes, count); });
}

// A scheduler's cancel and the end of a terminal: held in a process that asked for it
// (HoldTerminationWhileWriting) from the claim that empties its result file to that file's
// close, or taken as the interrupt (TakeTerminationAsInterrupt).
constexpr int TerminationSignals[2] = {SIGTERM, SIGHUP};

sigset_t Termination() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : TerminationSignals) {
    sigaddset(&signals, signal);
  }
  return signals;
}
bool holdTermination = false;
int heldUntilClosed = -1; // the handle whose close lets them through

void HoldTermination(int handle) {
  if (holdTermination) {
    const sigset_t signals = Termination();
    (void)::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    heldUntilClosed = handle;
  }
}
// A signal held meanwhile takes its effect now. errno stays that of the call before.
void LetTerminationThrough() {
  if (heldUntilClosed >= 0) {
    const int error = errno;
    heldUntilClosed = -1;
    const sigset_t signals = Termination();
    (void)::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    errno = error;
  }
}

int SystemClose(void* /*context*/, int handle) {
  const int result = ::close(handle);
  if (handle == heldUntilClosed) {
    LetTerminationThrough();
  }
  return result;
}

// The lock is asked for without blocking, again every millisecond while another open file
// holds it, so that a stop ends the wait on any thread. It belongs to the open file, not to
// the process: two runs of one process exclude each other as two processes do. Where the
// file system has no locks, the file is written without one, as it always was. Once the stop
// has been looked at for the last time, the file is emptied: a stop after that is too late.
int SystemClaim(void* /*context*/, int handle, const int* stop) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) {
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    return LeftAsItIs; // a FIFO or a device is neither locked nor emptied
  }
  while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
      break;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return -1;
    }
    if (Stopped(stop)) {
      errno = EINTR;
      return -1;
    }
    const timespec pause{0, 1000000};
    (void)::nanosleep(&pause, nullptr);
  }
  HoldTermination(handle);
  // The file as the lock found it: another run may have written it while this one waited.
  const bool holdsText = ::fstat(handle, &status) != 0 || status.st_size != 0;
  if (holdsText && Stopped(stop)) {
    LetTerminationThrough();
    errno = EINTR;
    return -1;
  }
  if (::ftruncate(handle, 0) != 0) {
    LetTerminationThrough();
    return -1;
  }
  return Emptied;
}

int interruptFlag = 0;
struct sigaction previousInterrupt {};
bool interruptTakenOver = false;
struct sigaction previousTermination[2]{};
bool terminationTakenOver[2] = {false, false};

void RecordInterrupt(int /*signal*/) { __atomic_store_n(&interruptFlag, 1, __ATOMIC_RELAXED); }

// Sends signal to RecordInterrupt, unless it was ignored at start; true when it does.
bool Record(int signal, struct sigaction& previous) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
    return false; // a background job started with it ignored keeps it ignored
  }
  struct sigaction recording {};
  recording.sa_handler = RecordInterrupt;
  sigemptyset(&recording.sa_mask);
  recording.sa_flags = 0; // no SA_RESTART: a blocked call returns with EINTR
  return sigaction(signal, &recording, &previous) == 0;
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
  if (::write(STDOUT_FILENO, text, length) < 0) {
    return; // a report line that cannot be written is given up: the status says it all
  }
}

void TakeOverSignals() {
  // A closed pipe or a file-size limit must fail the write with EPIPE or EFBIG, not end the
  // process with a signal: the exit status has to be the error number all the same. The
  // process ends right after its runs, so these are never put back.
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
  interruptTakenOver = Record(SIGINT, previousInterrupt);
}

void HoldTerminationWhileWriting() { holdTermination = true; }

void TakeTerminationAsInterrupt() {
  for (int which = 0; which < 2; ++which) {
    terminationTakenOver[which] = Record(TerminationSignals[which], previousTermination[which]);
  }
}

void GiveBackInterrupt() {
  if (interruptTakenOver) {
    (void)sigaction(SIGINT, &previousInterrupt, nullptr);
    interruptTakenOver = false;
  }
  for (int which = 0; which < 2; ++which) {
    if (terminationTakenOver[which]) {
      (void)sigaction(TerminationSignals[which], &previousTermination[which], nullptr);
      terminationTakenOver[which] = false;
    }
  }
}

const int* InterruptFlag() { return &interruptFlag; }

int InterruptSignal() {
  if (interruptTakenOver) {
    return SIGINT;
  }
  for (int which = 0; which < 2; ++which) {
    if (terminationTakenOver[which]) {
      return TerminationSignals[which];
    }
  }
  return 0;
}

void EndProcess(std::uint8_t status) { ::_exit(status); }

} // namespace velk::platform
