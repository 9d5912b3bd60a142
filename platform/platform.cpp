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
int SystemDescriptorFlags(int handle) { return ::fcntl(handle, F_GETFD); }
void SystemExit(int status) { ::_exit(status); }

volatile std::sig_atomic_t interruptRequested = 0;
struct sigaction previousInterrupt {};
bool interruptTakenOver = false;

extern "C" void RecordInterrupt(int /*signal*/) { interruptRequested = 1; }

// Makes a call, repeated while a signal other than the user's interrupt cuts it short. When
// the interrupt did, the result is Interrupted: the call may be blocked for good (a FIFO
// that nobody opens), so the caller must not make it again.
template <typename Call, typename Result>
std::int16_t Attempt(Call call, Operation operation, Result& result) {
  for (;;) {
    result = call();
    if (result >= 0) {
      return 0;
    }
    if (errno != EINTR) {
      return ErrorNumber(operation, errno);
    }
    if (interruptRequested != 0) {
      return Interrupted;
    }
  }
}

std::int16_t Open(const char* name, int flags, Operation operation, int& handle) {
  constexpr mode_t OrdinaryFile = 0666;
  int opened = -1;
  const std::int16_t result =
      Attempt([=] { return systemCalls->open(name, flags, OrdinaryFile); }, operation, opened);
  if (result == 0) {
    handle = opened;
  }
  return result;
}

} // namespace

const SystemCalls posixCalls = {SystemOpen, ::read, ::write, ::close, SystemDescriptorFlags,
                                SystemExit};
const SystemCalls* systemCalls = &posixCalls;

std::int16_t OpenExisting(const char* name, int& handle) {
  return Open(name, O_RDONLY | O_CLOEXEC, Operation::Open, handle);
}

std::int16_t CreateFile(const char* name, int& handle) {
  return Open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Operation::Create, handle);
}

std::int16_t ReadBlock(int handle, std::uint8_t* bytes, std::uint32_t size, std::uint32_t& count) {
  count = 0;
  if (interruptRequested != 0) {
    return Interrupted;
  }
  ssize_t got = 0;
  const std::int16_t result =
      Attempt([=] { return systemCalls->read(handle, bytes, size); }, Operation::Read, got);
  if (result == 0) {
    count = static_cast<std::uint32_t>(got);
  }
  return result;
}

std::int16_t WriteBlock(int handle, const std::uint8_t* bytes, std::uint16_t count) {
  ssize_t written = 0;
  const std::int16_t result =
      Attempt([=] { return systemCalls->write(handle, bytes, count); }, Operation::Write, written);
  if (result != 0) {
    return result;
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

void KeepStandardStreamsOpen() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (systemCalls->descriptorFlags(stream) < 0 && errno == EBADF) {
      // The lower streams are open by now, so the lowest free descriptor is this one.
      const int opened = systemCalls->open("/dev/null", O_RDWR, 0);
      if (opened > STDERR_FILENO) {
        (void)systemCalls->close(opened);
      }
    }
  }
}

void WriteStandardOutput(const char* text, std::uint16_t length) {
  (void)systemCalls->write(STDOUT_FILENO, text, length);
}

void TakeOverSignals() {
  interruptRequested = 0;
  // A closed pipe or a file-size limit must fail the write with EPIPE or EFBIG, not end the
  // process with a signal: the exit status has to be the error number all the same. The
  // process ends right after the stop sequence, so these are never put back.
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

bool InterruptRequested() { return interruptRequested != 0; }

void EndProcess(std::uint8_t status) {
  systemCalls->exit(status);
  std::abort(); // an exit that returned
}

} // namespace platform
