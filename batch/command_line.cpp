#include "batch/command_line.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace batch {

const char Usage[] = "usage: velk-batch [-j N] [--jsonl FILE] [--shard K/N] [-0] [FOLDER...]\n";

namespace {

// A whole decimal number from 1 to `limit`, nothing before or after it.
std::optional<std::uint64_t> Count(std::string_view text, std::uint64_t limit) {
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc{} || end != text.data() + text.size() || value < 1 || value > limit) {
    return std::nullopt;
  }
  return value;
}

bool ParseShard(std::string_view text, Options& options) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    return false;
  }
  const auto shards = Count(text.substr(slash + 1), UINT32_MAX);
  const auto shard = Count(text.substr(0, slash), shards.value_or(0));
  if (!shards || !shard) {
    return false;
  }
  options.shard = *shard;
  options.shards = *shards;
  return true;
}

} // namespace

std::optional<Options> ParseCommandLine(int argc, const char* const* argv, std::string& error) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      options.folders.emplace_back(word);
      continue;
    }
    // The option's value: the rest of the word (-j8, --jsonl=FILE) or the next word.
    const auto value = [&](std::string_view name) -> std::optional<std::string_view> {
      if (word.size() > name.size()) {
        const std::string_view rest = word.substr(name.size());
        return name.size() == 2 ? rest : rest.substr(1);
      }
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      return std::string_view(argv[++i]);
    };
    const auto is = [&](std::string_view name) {
      return word == name || (name.size() == 2 ? word.starts_with(name)
                                               : word.starts_with(std::string(name) + "="));
    };
    if (word == "--") {
      optionsEnded = true;
    } else if (word == "-0") {
      options.nulSeparated = true;
    } else if (word == "-h" || word == "--help") {
      options.help = true;
    } else if (is("-j")) {
      const auto text = value("-j");
      const auto threads = text ? Count(*text, MaxThreads) : std::nullopt;
      if (!threads) {
        error = error.empty()
                    ? "-j takes a number of threads from 1 to " + std::to_string(MaxThreads)
                    : error;
        return std::nullopt;
      }
      options.threads = static_cast<unsigned>(*threads);
    } else if (is("--jsonl")) {
      const auto text = value("--jsonl");
      if (!text || text->empty()) {
        error = error.empty() ? "--jsonl takes a file name, or - for standard output" : error;
        return std::nullopt;
      }
      options.jsonl = std::string(*text);
    } else if (is("--shard")) {
      const auto text = value("--shard");
      if (!text || !ParseShard(*text, options)) {
        error = error.empty() ? "--shard takes K/N, with 1 <= K <= N" : error;
        return std::nullopt;
      }
    } else {
      error = "unknown option " + std::string(word);
      return std::nullopt;
    }
  }
  return options;
}

} // namespace batch
