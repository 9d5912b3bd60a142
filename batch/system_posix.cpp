// velk-batch's system calls on POSIX: descriptors, errno values, SIGINT to wake a thread.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "batch/system.h"
#include "platform/platform.h"

namespace batch::system {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ListWaitMilliseconds = 100;

bool Stopped(const int* stop) {
  return stop != nullptr && __atomic_load_n(stop, __ATOMIC_RELAXED) != 0;
}

// Whether the handle takes bytes before the deadline. A pipe or a FIFO that poll finds
// writable takes PIPE_BUF bytes without waiting; a write that waits all the same (on a
// terminal) is cut short by the stop's wake of its thread. What poll cannot tell (an error,
// a hang-up), the write itself reports.
bool WritableBefore(int handle, Clock::time_point deadline) {
  for (;;) {
    const long long left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd waiting{handle, POLLOUT, 0};
    const int events = ::poll(&waiting, 1, static_cast<int>(std::clamp(left, 0LL, 1000LL)));
    if (events > 0 || (events < 0 && errno != EINTR)) {
      return true;
    }
    if (left <= 0) {
      return false;
    }
  }
}

} // namespace

Streams StandardStreams() {
  // main has opened /dev/null on any of the three that was closed.
  return {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
}

std::vector<std::string> Arguments(int argc, const char* const* argv) {
  return {argv + std::min(argc, 1), argv + argc};
}

unsigned CoreCount() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

bool IsTerminal(int handle) { return ::isatty(handle) == 1; }

bool IsTerminalInput(int handle) { return IsTerminal(handle); }

bool CanRedrawLine(int handle) {
  const char* const terminal = std::getenv("TERM");
  return IsTerminal(handle) && terminal != nullptr && *terminal != '\0' &&
         std::string_view(terminal) != "dumb";
}

// Before the stop a write waits as long as it must: a signal only makes it again. After it,
// each write is made once poll says that it will not wait, and the text is given up once
// no reader took any of it for GiveUpSeconds.
int WriteText(int handle, std::string_view& text, const int* stop) {
  Clock::time_point progress{}; // of the last write after the stop, or the stop seen
  bool stopped = false;
  while (!text.empty()) {
    std::size_t size = text.size();
    if (Stopped(stop)) {
      if (!stopped) {
        stopped = true;
        progress = Clock::now();
      }
      if (!WritableBefore(handle, progress + std::chrono::seconds(GiveUpSeconds))) {
        return NotTaken;
      }
      size = std::min<std::size_t>(size, PIPE_BUF);
    }
    const ssize_t written = ::write(handle, text.data(), size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
    progress = Clock::now();
  }
  return 0;
}

std::ptrdiff_t ReadList(int handle, char* bytes, std::size_t size, int& error) {
  // A list that comes slowly (a terminal, a pipe from find) is waited for in short steps,
  // so that the caller sees its stop.
  pollfd waiting{handle, POLLIN, 0};
  const int events = ::poll(&waiting, 1, ListWaitMilliseconds);
  if (events == 0 || (events < 0 && errno == EINTR)) {
    return NothingYet;
  }
  const ssize_t got = ::read(handle, bytes, size);
  if (got >= 0) {
    return got;
  }
  if (errno == EINTR || errno == EAGAIN) {
    return NothingYet;
  }
  error = errno;
  return ReadFailed;
}

const bool crLfEndsLine = false; // a CR is a byte of a name like any other

const bool slashQuestionIsHelp = false; // a folder's name, as any other word
const char endOfTerminalInput[] = "Ctrl-D";

int CreateOutputFile(const std::string& name, const int* stop, int& handle) {
  constexpr mode_t OrdinaryFile = 0666;
  for (;;) {
    const int opened = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, OrdinaryFile);
    if (opened >= 0) {
      handle = opened;
      return 0;
    }
    if (errno != EINTR) {
      return errno;
    }
    if (Stopped(stop)) {
      return OpenStopped;
    }
  }
}

int CloseFile(int handle) { return ::close(handle) == 0 ? 0 : errno; }

std::string ErrorText(int error) { return std::strerror(error); }

namespace {

FileIdentity Identity(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace

bool IdentityOfHandle(int handle, FileIdentity& identity) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) {
    return false;
  }
  identity = Identity(status);
  return true;
}

bool IdentityOf(const std::string& name, FileIdentity& identity) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) {
    return false;
  }
  identity = Identity(status);
  return true;
}

bool IdentityIn(const std::string& folder, const char* leaf, FileIdentity& identity) {
  return IdentityOf(folder + "/" + leaf, identity);
}

void SeparateFileTable() {
#if defined(CLONE_FILES) && !defined(__SANITIZE_THREAD__)
  // A descriptor table of its own (a copy of the process's, standard streams and the JSON
  // file included): the opens and closes of the runs on other threads then never wait for
  // the one table's lock, which otherwise costs more than the files themselves.
  // ThreadSanitizer knows one table a process: a number that two tables use at once would
  // look like a race to it.
  (void)::unshare(CLONE_FILES);
#endif
}

// A pthread_t is a number on some systems, a pointer on others: it is kept by its bytes.
static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

Wakeable::Wakeable() : thread(0) {
  const pthread_t self = pthread_self();
  std::memcpy(&thread, &self, sizeof self);
}

Wakeable::~Wakeable() {
  // A pthread_t holds nothing to release; Windows' handle of a thread does.
}

void Wakeable::Wake() const {
  pthread_t target{};
  std::memcpy(&target, &thread, sizeof target);
  // Not SIGINT where it stays ignored: an ignored signal cuts no call short.
  if (const int signal = platform::InterruptSignal(); signal != 0) {
    (void)pthread_kill(target, signal);
  }
}

} // namespace batch::system
