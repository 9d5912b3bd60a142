#pragma once

#include <cstdint>

// Every number the program can stop with, and what each means. A run ends with one of them
// as its exit status, and every number but 0 and 255 is also printed in the report line.
namespace failure {

// 0: the run ended normally.
inline constexpr std::int16_t None = 0;

// 2 to 5: the file services refused an open or a create.
inline constexpr std::int16_t NoSuchFile = 2;
inline constexpr std::int16_t NoSuchPath = 3;
inline constexpr std::int16_t TooManyOpenFiles = 4;
inline constexpr std::int16_t AccessDenied = 5;

// On Windows, a write to a pipe that nobody reads fails with EPIPE's number, as on POSIX.
inline constexpr std::int16_t BrokenPipe = 32;

// 100 and up: the text files' own failures, and on Windows the codes of 100 and more that
// no row names (100 at a read, 101 at a write or close, 162 at an open or create).
inline constexpr std::int16_t ReadFailure = 100;
inline constexpr std::int16_t DiskFull = 101;
inline constexpr std::int16_t FileNotOpen = 103;
inline constexpr std::int16_t InvalidNumber = 106;

// 150 to 181: a device failed during a file operation; the number is the base plus the
// device code, taken modulo 32.
inline constexpr std::int16_t DeviceErrorBase = 150;
inline constexpr std::int16_t DeviceErrorLast = DeviceErrorBase + 31;
inline constexpr std::int16_t WriteProtected = DeviceErrorBase + 0;
inline constexpr std::int16_t DriveNotReady = DeviceErrorBase + 2;
inline constexpr std::int16_t WriteFault = DeviceErrorBase + 10;
inline constexpr std::int16_t ReadFault = DeviceErrorBase + 11;
inline constexpr std::int16_t GeneralFailure = DeviceErrorBase + 12;

// 201: the input describes a network the tables cannot hold.
inline constexpr std::int16_t LimitExceeded = 201;

// 202: a routine's frame would not fit on the stack.
inline constexpr std::int16_t StackOverflowError = 202;

// 255: the user interrupted the run (no report line).
inline constexpr std::int16_t BreakExitStatus = 255;

// The systems whose failures the platform layer translates (one file each in platform/).
enum class System : std::uint8_t { Every, Posix, Windows };

#ifdef _WIN32
inline constexpr System thisSystem = System::Windows;
#else
inline constexpr System thisSystem = System::Posix;
#endif

// How a row holds its numbers: it names them; it says more of numbers another row names;
// or it holds those of its range that no other row names, the system's own codes, passed
// through as they are.
enum class Holds : std::uint8_t { Named, More, Others };

// What the numbers first to last mean on a system.
struct Meaning {
  std::int16_t first;
  std::int16_t last;
  System system;
  const char* text;
  Holds holds = Holds::Named;
};

// The one list of what every failure number means: the manual page and the README show it
// row by row, and velk-explain says it.
inline constexpr Meaning meanings[] = {
    {None, None, System::Every, "solved; velk.out holds the result"},
    {NoSuchFile, NoSuchFile, System::Every, "the input file, velk.in, does not exist"},
    {NoSuchPath, NoSuchPath, System::Every,
     "a directory on the path does not exist (also when velk.out is a link into one)"},
    {TooManyOpenFiles, TooManyOpenFiles, System::Every, "no further file can be opened"},
    {AccessDenied, AccessDenied, System::Every,
     "access refused: a file that may not be read or written, or a directory in its place"},
    {BrokenPipe, BrokenPipe, System::Windows,
     "a write to a pipe that nobody reads (ERROR_BROKEN_PIPE, ERROR_NO_DATA), as EPIPE on POSIX"},
    {ReadFailure, ReadFailure, System::Windows,
     "a read that failed with a code of 100 or more that no other row names"},
    {DiskFull, DiskFull, System::Every,
     "the disk is full: no space, the quota or the file-size limit reached, or fewer bytes "
     "written than handed"},
    {DiskFull, DiskFull, System::Windows,
     "also a write or a close that failed with a code of 100 or more that no other row names",
     Holds::More},
    {FileNotOpen, FileNotOpen, System::Every, "a text file closed that was not open"},
    {InvalidNumber, InvalidNumber, System::Every,
     "a number text in the input file, velk.in, that is not a valid number"},
    {DeviceErrorBase, DeviceErrorLast, System::Every,
     "a device failed during a file operation: 150 and the device code"},
    {WriteProtected, WriteProtected, System::Every,
     "the medium is write-protected (a read-only file system)"},
    {DriveNotReady, DriveNotReady, System::Every, "the drive is not ready (no device, no medium)"},
    {WriteFault, WriteFault, System::Every,
     "a write fault: an I/O error while creating, writing or closing a file"},
    {ReadFault, ReadFault, System::Every,
     "a read fault: an I/O error while opening or reading the input file, velk.in"},
    {WriteProtected, GeneralFailure, System::Windows,
     "the device failures ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31): 131 and the code"},
    {GeneralFailure, GeneralFailure, System::Windows,
     "also an open or a create that failed with a code of 100 or more that no other row names",
     Holds::More},
    {LimitExceeded, LimitExceeded, System::Every,
     "the network does not fit the tables: a negative count, N+M+K above 201, or a node "
     "number outside 0 to 202"},
    {StackOverflowError, StackOverflowError, System::Every, "the stack would overflow"},
    {BreakExitStatus, BreakExitStatus, System::Every,
     "interrupted by the user (Ctrl-C, SIGINT) before velk.out was emptied: the run stops "
     "within one block of input; no report line"},
    {1, 255, System::Posix, "the system's own error number (errno) of a failure not named above",
     Holds::Others},
    {1, 99, System::Windows, "the system's own code, below 100, of a failure not named above",
     Holds::Others},
};

// The row that says most precisely what number means on system: of the rows that name
// numbers, for every system or for this one, the narrowest that holds it, else the row of
// others that does; nullptr for a number that no row holds.
constexpr const Meaning* MeaningOf(std::int16_t number, System system = thisSystem) {
  const Meaning* best = nullptr;
  for (const Meaning& row : meanings) {
    const bool applies = row.system == System::Every || row.system == system;
    if (!applies || row.holds == Holds::More || number < row.first || number > row.last) {
      continue;
    }
    if (best == nullptr || (best->holds == Holds::Others && row.holds == Holds::Named) ||
        (best->holds == row.holds && row.last - row.first < best->last - best->first)) {
      best = &row;
    }
  }
  return best;
}

} // namespace failure
