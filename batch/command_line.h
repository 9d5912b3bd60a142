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
  std::vector<std::string> folders; // empty: the list comes from standard input
};

// The options of argv[1..], or nullopt with the reason in `error`.
std::optional<Options> ParseCommandLine(int argc, const char* const* argv, std::string& error);

extern const char Usage[];

} // namespace batch
