#pragma once

#include <cstdint>

// Every number the program can stop with. A run ends with one of them as its exit status,
// and every number but 0 and 255 is also printed in the report line.
namespace failure {

// 0: the run ended normally.
inline constexpr std::int16_t None = 0;

// 2 to 5: the file services refused an open or a create.
inline constexpr std::int16_t NoSuchFile = 2;       // "velk.in" does not exist
inline constexpr std::int16_t NoSuchPath = 3;       // a directory on the path does not exist
inline constexpr std::int16_t TooManyOpenFiles = 4; // no further file can be opened
inline constexpr std::int16_t AccessDenied = 5;     // access refused, or the name is a directory

// 100 and up: the text files' own failures.
inline constexpr std::int16_t DiskFull = 101;    // no space, quota or size limit, or a short write
inline constexpr std::int16_t FileNotOpen = 103; // closing a text file that is not open
inline constexpr std::int16_t InvalidNumber = 106; // a number text that is not a valid number

// 150 to 181: a device failed during a file operation; the number is the base plus the
// device code.
inline constexpr std::int16_t DeviceErrorBase = 150;
inline constexpr std::int16_t WriteProtected = DeviceErrorBase + 0;
inline constexpr std::int16_t DriveNotReady = DeviceErrorBase + 2;
inline constexpr std::int16_t WriteFault = DeviceErrorBase + 10;
inline constexpr std::int16_t ReadFault = DeviceErrorBase + 11;

// 201: the input describes a network the tables cannot hold (a negative count, more than
// 201 vertices between source and sink, a node number outside 0 to 202).
inline constexpr std::int16_t LimitExceeded = 201;

// 202: a routine's frame would not fit on the stack.
inline constexpr std::int16_t StackOverflowError = 202;

// 255: the user interrupted the run (no report line).
inline constexpr std::int16_t BreakExitStatus = 255;

// Any other number is an errno value that the table in platform/ does not translate.

} // namespace failure
