#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The operating system's services, as the text files and the stop sequence use them.
// Every file service returns 0 on success, Interrupted, or the failure number that the
// run's system calls give its error (SystemCalls::errorNumber): on POSIX, and for every
// table whose errors are errno values, that of the errno table (error_number.cpp); in the
// real table of Windows, that of its own table of the system's codes (windows.cpp). None of
// them ever stops a run or calls up.
namespace velk::platform {

// The result of a service that the stop request cut short, or that did not start because
// the request was already made. No failure number is negative.
inline constexpr std::int16_t Interrupted = -1;

enum class Operation : std::uint8_t { Open, Create, Read, Write, Close, Folder };

// What a file is opened as: the input, read only; the output, created where it does not
// exist (an ordinary file: mode 0666 less the umask on POSIX) and not emptied; a folder to
// take the names of files in, with no more than the right to search it.
enum class Opening : std::uint8_t { Input, Output, Folder };

// What errorNumber answers for a call that a signal or the user's interrupt cut short: the
// call is made again, unless the stop is requested.
inline constexpr std::int16_t CutShort = -2;

// The system calls beneath this layer, each handed the context of the system it belongs to.
// The real ones take no context; velk-explain, the in-memory run and the tests put tables of
// their own in place of them, per run. A call that fails returns -1 and leaves its error in
// errno: an errno value, or, in the real table of Windows, the system's own code. A call that
// waits (for a FIFO's other end, a device's input, the lock) returns -1 with EINTR soon after
// *stop becomes nonzero; stop is never null.
struct SystemCalls {
  int (*open)(void* context, int folder, const char* path, Opening opening, const int* stop);
  ssize_t (*read)(void* context, int handle, void* bytes, std::size_t count, const int* stop);
  ssize_t (*write)(void* context, int handle, const void* bytes, std::size_t count,
                   const int* stop);
  int (*close)(void* context, int handle);
  // Waits for the exclusive lock of an ordinary file opened for writing and empties it:
  // Emptied, after which the file holds nothing of its older text; or LeftAsItIs for a file
  // that is neither locked nor emptied (a FIFO, a device); or -1 with errno, EINTR when *stop
  // is set before the file is emptied. A file that is empty already holds nothing to keep,
  // so the stop no longer counts for it once it is locked.
  int (*claim)(void* context, int handle, const int* stop);
  // The failure number of an error that these calls left at the operation, or CutShort;
  // ErrnoNumber for every table whose errors are errno values.
  std::int16_t (*errorNumber)(void* context, Operation operation, int error);
};

// This system's own calls (posix.cpp, windows.cpp).
extern const SystemCalls systemCalls;

// Where one run's files are: the calls that reach them, the folder their names are taken in
// (a directory handle, or CurrentFolder), and the caller's stop request (may be null; any
// nonzero value stops the run at its next check or blocked call).
struct System {
  const SystemCalls* calls;
  void* context;
  int folder;
  const int* stop;
};

inline constexpr int CurrentFolder = -100; // AT_FDCWD

// What a claim did to the file.
inline constexpr int LeftAsItIs = 0;
inline constexpr int Emptied = 1;

// The stop request of a run whose caller gave none: never made.
inline constexpr int NeverStop = 0;

// The system as a run keeps it: a null stop request is NeverStop, so that a test of the
// request is one load.
inline System Kept(const System& system) {
  System kept = system;
  if (kept.stop == nullptr) {
    kept.stop = &NeverStop;
  }
  return kept;
}

// Only for a system as Kept returns it.
inline bool StopRequested(const System& system) {
  return __atomic_load_n(system.stop, __ATOMIC_RELAXED) != 0;
}

// The failure number for an errno value reported by the given operation; CutShort for EINTR.
std::int16_t ErrorNumber(Operation operation, int error);
// ErrorNumber as the member of a table.
inline std::int16_t ErrnoNumber(void* /*context*/, Operation operation, int error) {
  return ErrorNumber(operation, error);
}

// The handle is set only when the result is 0.
std::int16_t OpenExisting(const System& system, const char* name, int& handle);
// Creates an ordinary file (mode 0666 less the umask), or empties an existing one once it
// holds the file's exclusive lock, which lasts until the handle is closed: runs that overlap
// on one file, in one process or several, write it one after the other. emptied tells
// whether the file now holds nothing of an older text (false for a FIFO or a device); it is
// set only when the result is 0.
std::int16_t CreateFile(const System& system, const char* name, int& handle, bool& emptied);
// count = 0 with result 0 is the end of the file. Interrupted, without reading, once the
// stop is requested: so reading stops within one block whatever the bytes are.
std::int16_t ReadBlock(const System& system, int handle, std::uint8_t* bytes, std::uint32_t size,
                       std::uint32_t& count);
// A write of fewer bytes than handed is failure::DiskFull.
std::int16_t WriteBlock(const System& system, int handle, const std::uint8_t* bytes,
                        std::uint16_t count);
// The handle is released in every case, a close cut short by a signal included.
std::int16_t CloseHandle(const System& system, int handle);
// Opens a folder to take the names of a run's files in: 3 when it does not exist or is no
// folder, 5 when it may not be searched.
std::int16_t OpenFolder(const System& system, const char* path, int& handle);

// The set-up of a process that runs velk, once, in its main; never done by a run.

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file of
// a run can become one of them and a report line only ever goes to standard output.
void KeepStandardStreamsOpen();
// Ignores the signals that file operations raise (SIGPIPE, SIGXFSZ), so that they fail with
// an errno instead, and takes the user's interrupt (SIGINT) over: from now on it only sets
// the flag that InterruptFlag returns, which the process's runs take as their stop. A SIGINT
// ignored at start stays ignored.
void TakeOverSignals();
// For a process of one run (velk): SIGTERM and SIGHUP keep their own effect, but one that
// arrives while the run's result file is empty, from the claim that empties it to its close,
// is held until the close, so that the file is never left empty.
void HoldTerminationWhileWriting();
// For a process of many runs (velk-batch): SIGTERM and SIGHUP, a scheduler's cancel or the
// end of a terminal, are taken as the user's interrupt. One ignored at start stays ignored.
void TakeTerminationAsInterrupt();
// Puts the handling of SIGINT back that TakeOverSignals found, and that of SIGTERM and
// SIGHUP that TakeTerminationAsInterrupt found.
void GiveBackInterrupt();
// Set once the user's interrupt has arrived; never cleared.
const int* InterruptFlag();
// A signal that only sets that flag, one of those taken over above, to wake a thread from a
// blocked call with: SIGINT, or SIGTERM or SIGHUP where SIGINT stays ignored. 0 where there
// is none, as on Windows, where no signal can have set the flag either.
int InterruptSignal();

// Writes to standard output; a failure is ignored.
void WriteStandardOutput(const char* text, std::uint16_t length);

[[noreturn]] void EndProcess(std::uint8_t status);

} // namespace velk::platform

// velk-batch, velk-explain, the benchmark and the tests, outside velk's namespace, name the
// layer by its short name; every name the library defines is velk's own.
namespace platform = velk::platform;
