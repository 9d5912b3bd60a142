#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// velk-batch's command line.
namespace batch {

inline constexpr unsigned MaxThreads = 1024;

struct Options {
  unsigned threads = 0;             // 0: one a core
  std::optional<std::string> jsonl; // "-" for standard output
  std::uint64_t shard = 1;          // this shard, 1 to shards
  std::uint64_t shards = 1;
  bool nulSeparated = false; // the list on standard input is NUL-separated
  bool help = false;
  bool version = false;
  std::vector<std::string> folders; // empty: the list comes from standard input
};

enum class OptionName : std::uint8_t { Threads, Jsonl, Shard, Nul, End, Help, Version };

// One option: the parser takes exactly the names of this list, and --help prints it.
struct OptionHelp {
  OptionName name;
  const char* shortForm; // "-j"; null where there is none
  const char* longForm;  // "--jsonl"; null where there is none
  const char* value;     // what follows it ("N"); null for an option without a value
  const char* text;
};

inline constexpr OptionHelp OptionList[] = {
    {OptionName::Threads, "-j", nullptr, "N",
     "solve on N threads, from 1 to 1024; by default one a core"},
    {OptionName::Jsonl, nullptr, "--jsonl", "FILE",
     "write one JSON line a folder to FILE; - is standard output"},
    {OptionName::Shard, nullptr, "--shard", "K/N",
     "take only the folders of shard K of N, 1 <= K <= N"},
    {OptionName::Nul, "-0", nullptr, nullptr,
     "the names on standard input are separated by NUL bytes"},
    {OptionName::End, "--", nullptr, nullptr, "every word after it is a FOLDER"},
    {OptionName::Help, "-h", "--help", nullptr, "print this help, and end"},
    {OptionName::Version, nullptr, "--version", nullptr, "print the version, and end"},
};

// The options of argv[1..], or nullopt with the reason in `error`.
std::optional<Options> ParseCommandLine(int argc, const char* const* argv, std::string& error);

extern const char Usage[];

// What --help prints: the usage, each option of OptionList, the exit statuses.
std::string HelpText();

// What --version prints: "velk-batch VERSION", the project's version, and a line end.
extern const char VersionLine[];

// What velk-batch says on standard error before it reads the list of folders from a
// terminal: that it waits for the names there, and how the list ends.
std::string TerminalListNotice(const Options& options);

} // namespace batch
