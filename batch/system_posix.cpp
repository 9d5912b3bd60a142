// velk-batch's system calls on POSIX: descriptors, errno values, SIGINT to wake a thread.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "batch/system.h"

namespace batch::system {

namespace {

constexpr int ListWaitMilliseconds = 100;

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

int WriteAll(int handle, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(handle, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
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

int CreateOutputFile(const std::string& name, int& handle) {
  constexpr mode_t OrdinaryFile = 0666;
  const int opened = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, OrdinaryFile);
  if (opened < 0) {
    return errno;
  }
  handle = opened;
  return 0;
}

int CloseFile(int handle) { return ::close(handle) == 0 ? 0 : errno; }

std::string ErrorText(int error) { return std::strerror(error); }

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
  (void)pthread_kill(target, SIGINT);
}

} // namespace batch::system
