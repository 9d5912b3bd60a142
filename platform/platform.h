#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The operating system's services, as the text files and the stop sequence use them.
// Every file service returns 0 on success, Interrupted, or the failure number of the one
// errno table (error_number.cpp); none of them ever stops the program or calls up.
namespace platform {

// The result of a service that the user's interrupt cut short, or that did not start
// because the interrupt was already recorded. No failure number is negative.
inline constexpr std::int16_t Interrupted = -1;

// The system calls beneath this layer. Tests put a table of their own in place of the real
// one to watch every call or make any of them fail; nothing else calls the system.
struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int handle, void* bytes, std::size_t count);
  ssize_t (*write)(int handle, const void* bytes, std::size_t count);
  int (*close)(int handle);
  int (*descriptorFlags)(int handle); // fcntl F_GETFD: -1 with EBADF when not open
  void (*exit)(int status);           // must not return
};

extern const SystemCalls posixCalls;
extern const SystemCalls* systemCalls;

enum class Operation : std::uint8_t { Open, Create, Read, Write, Close };

// The failure number for an errno value reported by the given operation.
std::int16_t ErrorNumber(Operation operation, int error);

// The handle is set only when the result is 0.
std::int16_t OpenExisting(const char* name, int& handle);
// Creates an ordinary file (mode 0666 less the umask), or cuts an existing one to length 0.
std::int16_t CreateFile(const char* name, int& handle);
// count = 0 with result 0 is the end of the file. Interrupted, without reading, once the
// user's interrupt is recorded: so reading stops within one block whatever the bytes are.
std::int16_t ReadBlock(int handle, std::uint8_t* bytes, std::uint32_t size, std::uint32_t& count);
// A write of fewer bytes than handed is failure::DiskFull.
std::int16_t WriteBlock(int handle, const std::uint8_t* bytes, std::uint16_t count);
// The handle is released in every case, a close cut short by a signal included.
std::int16_t CloseHandle(int handle);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file of
// the run can become one of them and a report line only ever goes to standard output.
void KeepStandardStreamsOpen();

// Writes to standard output; a failure is ignored.
void WriteStandardOutput(const char* text, std::uint16_t length);

// Ignores the signals that file operations raise (SIGPIPE, SIGXFSZ), so that they fail with
// an errno instead, and takes the user's interrupt (SIGINT) over: from now on it is only
// recorded, and an open, read or write that it cuts short returns Interrupted. A SIGINT
// ignored at start stays ignored.
void TakeOverSignals();
// Puts the handling of SIGINT back that TakeOverSignals found.
void GiveBackInterrupt();
bool InterruptRequested();

[[noreturn]] void EndProcess(std::uint8_t status);

} // namespace platform
