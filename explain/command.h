#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

// velk-explain's command line: the options, the files, an account of each written, and the
// exit status. main only sets the process up and calls Command.
namespace explain {

// What velk-explain ends with: --help and velk-explain(1) list them.
namespace status {
inline constexpr int Written = 0;
inline constexpr int NotWritten = 1;
inline constexpr int Usage = 2;
inline constexpr int OutOfMemory = 3;
inline constexpr int Interrupted = 4;

struct Meaning {
  int status;
  const char* text;
};
inline constexpr Meaning meanings[] = {
    {Written, "every account was written, whatever its run ended with"},
    {NotWritten, "standard output could not be written"},
    {Usage, "the command line was not understood"},
    {OutOfMemory, "memory ran out"},
    {Interrupted, "the user's interrupt left files unexplained"},
};
} // namespace status

struct Streams {
  std::ostream& out;
  std::ostream& err;
  bool outputOpen;        // standard output was open when the process started
  std::size_t width;      // of the terminal the account goes to; 80 for any other output
  platform::System files; // where the inputs are read, and the stop request of the runs
};

// The arguments after the program's name.
int Command(const std::vector<std::string>& arguments, const Streams& streams);

// The file velk-explain reads for an argument: a folder's velk.in, as velk started in it
// would read it; the argument itself otherwise ("-" is standard input).
std::string InputOf(const std::string& argument);

} // namespace explain
