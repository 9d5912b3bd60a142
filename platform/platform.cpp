#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/failure_numbers.h"

namespace platform {

namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
void SystemExit(int status) { ::_exit(status); }

volatile std::sig_atomic_t interruptRequested = 0;
void (*interruptHandler)() = nullptr;
struct sigaction previousInterrupt {};
bool interruptTakenOver = false;

extern "C" void RecordInterrupt(int /*signal*/) { interruptRequested = 1; }

// Repeats a call that a signal cut short, unless that signal was the user's interrupt: then
// the run ends at once, since the call may have been blocked for good (a FIFO nobody opens).
template <typename Call> auto UntilNotInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) {
      return result;
    }
    if (interruptRequested != 0 && interruptHandler != nullptr) {
      interruptHandler();
    }
  }
}

// 0, or the failure number of the errno that a failed call left.
std::int16_t ResultOf(bool failed, Operation operation) {
  return failed ? ErrorNumber(operation, errno) : std::int16_t{0};
}

} // namespace

const SystemCalls posixCalls = {SystemOpen, ::read, ::write, ::close, SystemExit};
const SystemCalls* systemCalls = &posixCalls;

std::int16_t OpenExisting(const char* name, int& handle) {
  handle = UntilNotInterrupted([name] { return systemCalls->open(name, O_RDONLY | O_CLOEXEC, 0); });
  return ResultOf(handle < 0, Operation::Open);
}

std::int16_t CreateFile(const char* name, int& handle) {
  constexpr mode_t OrdinaryFile = 0666;
  handle = UntilNotInterrupted([name] {
    return systemCalls->open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, OrdinaryFile);
  });
  return ResultOf(handle < 0, Operation::Create);
}

std::int16_t ReadBlock(int handle, std::uint8_t* bytes, std::uint32_t size, std::uint32_t& count) {
  const ssize_t got = UntilNotInterrupted([=] { return systemCalls->read(handle, bytes, size); });
  count = got < 0 ? 0 : static_cast<std::uint32_t>(got);
  return ResultOf(got < 0, Operation::Read);
}

std::int16_t WriteBlock(int handle, const std::uint8_t* bytes, std::uint16_t count) {
  const ssize_t written =
      UntilNotInterrupted([=] { return systemCalls->write(handle, bytes, count); });
  if (written < 0) {
    return ErrorNumber(Operation::Write, errno);
  }
  return written < count ? failure::DiskFull : 0;
}

std::int16_t CloseHandle(int handle) {
  // The handle is released even when a signal cuts the close short, so it is never repeated.
  if (systemCalls->close(handle) == 0 || errno == EINTR) {
    return 0;
  }
  return ErrorNumber(Operation::Close, errno);
}

void WriteStandardOutput(const char* text, std::uint16_t length) {
  (void)systemCalls->write(STDOUT_FILENO, text, length);
}

void TakeOverInterrupt(void (*onInterrupt)()) {
  interruptRequested = 0;
  interruptHandler = onInterrupt;
  // A closed pipe on standard output must fail the write of the report line, not end the
  // process with a signal: the exit status has to be the error number all the same. The
  // process ends right after that write, so this is never put back.
  (void)std::signal(SIGPIPE, SIG_IGN);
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
  interruptHandler = nullptr;
}

bool InterruptRequested() { return interruptRequested != 0; }

void EndProcess(std::uint8_t status) {
  systemCalls->exit(status);
  std::abort(); // an exit that returned
}

} // namespace platform
