#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The operating system's services, as the text files and the stop sequence use them.
// Every file service returns 0 on success or the failure number of the one errno table
// (error_number.cpp); none of them ever stops the program.
namespace platform {

// The system calls beneath this layer. Tests put a table of their own in place of the real
// one to watch every call or make any of them fail; nothing else calls the system.
struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int handle, void* bytes, std::size_t count);
  ssize_t (*write)(int handle, const void* bytes, std::size_t count);
  int (*close)(int handle);
  void (*exit)(int status); // must not return
};

extern const SystemCalls posixCalls;
extern const SystemCalls* systemCalls;

enum class Operation : std::uint8_t { Open, Create, Read, Write, Close };

// The failure number for an errno value reported by the given operation.
std::int16_t ErrorNumber(Operation operation, int error);

std::int16_t OpenExisting(const char* name, int& handle);
// Creates an ordinary file (mode 0666 less the umask), or cuts an existing one to length 0.
std::int16_t CreateFile(const char* name, int& handle);
// count = 0 with result 0 is the end of the file.
std::int16_t ReadBlock(int handle, std::uint8_t* bytes, std::uint32_t size, std::uint32_t& count);
// A write of fewer bytes than handed is failure::DiskFull.
std::int16_t WriteBlock(int handle, const std::uint8_t* bytes, std::uint16_t count);
std::int16_t CloseHandle(int handle);

// Writes to standard output; a failure is ignored.
void WriteStandardOutput(const char* text, std::uint16_t length);

// Takes the user's interrupt (SIGINT) over: from now on it is only recorded. When an open,
// read or write returns because of it, onInterrupt is called at once (it must not return).
// A SIGINT ignored at start stays ignored.
void TakeOverInterrupt(void (*onInterrupt)());
// Puts the handling back that TakeOverInterrupt found.
void GiveBackInterrupt();
bool InterruptRequested();

[[noreturn]] void EndProcess(std::uint8_t status);

} // namespace platform
