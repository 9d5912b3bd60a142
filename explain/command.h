#pragma once

#include <cstddef>
#include <cstdint>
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

enum class OptionName : std::uint8_t { Full, Json, Dot, Html, Pass, Summary, Help, Version, End };

// One option: the command line takes exactly the names of this list, and --help prints it.
struct OptionHelp {
  OptionName name;
  const char* shortForm; // "-h"; null where there is none
  const char* longForm;  // "--full"; null where there is none
  const char* value;     // the word that follows it ("N"); null for an option without one
  const char* text;
};

inline constexpr OptionHelp OptionList[] = {
    {OptionName::Full, nullptr, "--full", nullptr, "every list in full, none folded"},
    {OptionName::Json, nullptr, "--json", nullptr,
     "the account as one JSON object (one FILE only)"},
    {OptionName::Dot, nullptr, "--dot", nullptr, "the network as a Graphviz graph (one FILE only)"},
    {OptionName::Html, nullptr, "--html", nullptr,
     "one self-contained page to step through the run (one FILE only)"},
    {OptionName::Pass, nullptr, "--pass", "N",
     "with --dot or --html: the pass to draw, or to open the page at"},
    {OptionName::Summary, nullptr, "--summary", nullptr,
     "one line for each FILE: result, textbook flow, passes, failure"},
    {OptionName::Help, "-h", "--help", nullptr, "this help"},
    {OptionName::Version, nullptr, "--version", nullptr, "the version of velk-explain"},
    {OptionName::End, nullptr, "--", nullptr,
     "the end of the options: every argument after it is a FILE"},
};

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
