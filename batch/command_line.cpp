/*
 * Turns the words of the command line into an Options and builds the texts that velk-batch prints
 * about itself. Parsing is driven by OptionList: a word is looked up there, its value is cut from
 * the word or taken from the next one, and a switch on the entry's name stores it. The help text
 * walks the same table, so a new entry shows up there by itself but still needs its case in the
 * switch. The first bad word ends the parse with a reason; printing is left to the caller.
 */
#include "batch/command_line.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>

#include "batch/batch.h"
#include "batch/system.h"

namespace batch {

// The header's extern declaration gives this array external linkage; a const at namespace scope
// would otherwise be local to this file.
const char Usage[] = "usage: velk-batch [-j N] [--jsonl FILE] [--shard K/N] [-0] [FOLDER...]\n"
                     "       velk-batch --help | --version\n";

namespace {

// A whole decimal number from 1 to `limit`, nothing before or after it.
std::optional<std::uint64_t> Count(std::string_view text, std::uint64_t limit) {
  std::uint64_t value = 0;
  // For an unsigned type from_chars takes no sign and no leading space, so "+8" and "-1" fail, as
  // does a number too large for 64 bits. "8x" parses but stops short of the end, which the next
  // test refuses.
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
  // N is read first because it bounds K: "3/4" passes, "5/4" does not. A bad N turns the bound
  // into 0, which no K meets. In "1/2/3" the part after the first slash is "2/3", no whole number.
  const auto shards = Count(text.substr(slash + 1), UINT32_MAX);
  const auto shard = Count(text.substr(0, slash), shards.value_or(0));
  if (!shards || !shard) {
    return false;
  }
  options.shard = *shard;
  options.shards = *shards;
  return true;
}

// The entry of OptionList that the word names, and the value written into the word itself
// (-j8, --jsonl=FILE); null where it names none.
const OptionHelp* Named(std::string_view word, std::optional<std::string_view>& attached) {
  for (const OptionHelp& option : OptionList) {
    for (const char* form : {option.shortForm, option.longForm}) {
      if (form == nullptr) {
        continue;
      }
      const std::string_view name = form;
      if (word == name) {
        return &option;
      }
      // An option without a value matches only as the exact word, so "--" does not swallow
      // "--other".
      if (option.value == nullptr || !word.starts_with(name)) {
        continue;
      }
      // A two-character name takes the rest as it stands: "-j8" gives "8", but "-j=8" gives "=8",
      // which is then no number.
      if (name.size() == 2) {
        attached = word.substr(2);
        return &option;
      }
      // The index is in range, since the word starts with the name and is not equal to it.
      // "--jsonl=" attaches an empty value, which still counts as given.
      if (word[name.size()] == '=') {
        attached = word.substr(name.size() + 1);
        return &option;
      }
    }
  }
  return nullptr;
}

// The option's form as --help and the messages show it: "-h, --help", "-j".
std::string Forms(const OptionHelp& option) {
  if (option.shortForm != nullptr && option.longForm != nullptr) {
    return std::string(option.shortForm) + ", " + option.longForm;
  }
  return option.shortForm != nullptr ? option.shortForm : option.longForm;
}

} // namespace

// Parsing goes on after --help or --version, so a bad word later still fails. A repeated option
// overwrites the earlier value, while folders add up.
std::optional<Options> ParseCommandLine(int argc, const char* const* argv, std::string& error) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (!optionsEnded && system::slashQuestionIsHelp && word == "/?") {
      options.help = true;
      continue;
    }
    // A lone "-" is a folder too, being shorter than two characters.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      options.folders.emplace_back(word);
      continue;
    }
    std::optional<std::string_view> attached;
    const OptionHelp* option = Named(word, attached);
    if (option == nullptr) {
      error = "unknown option " + std::string(word);
      return std::nullopt;
    }
    // The option's value: the rest of the word, or the next word.
    std::optional<std::string_view> text = attached;
    if (option->value != nullptr && !text) {
      if (i + 1 >= argc) {
        error = Forms(*option) + " needs a value";
        return std::nullopt;
      }
      // The next word is taken whatever it looks like, which lets "--jsonl -" work; the increment
      // keeps it from being parsed again.
      text = argv[++i];
    }
    switch (option->name) {
    case OptionName::End:
      optionsEnded = true;
      break;
    case OptionName::Nul:
      options.nulSeparated = true;
      break;
    case OptionName::Help:
      options.help = true;
      break;
    case OptionName::Version:
      options.version = true;
      break;
    case OptionName::Threads: {
      const auto threads = Count(*text, MaxThreads);
      if (!threads) {
        error = "-j takes a number of threads from 1 to " + std::to_string(MaxThreads);
        return std::nullopt;
      }
      options.threads = static_cast<unsigned>(*threads);
      break;
    }
    case OptionName::Jsonl:
      if (text->empty()) {
        error = "--jsonl takes a file name, or - for standard output";
        return std::nullopt;
      }
      options.jsonl = std::string(*text);
      break;
    case OptionName::Shard:
      if (!ParseShard(*text, options)) {
        error = "--shard takes K/N, with 1 <= K <= N";
        return std::nullopt;
      }
      break;
    }
  }
  return options;
}

std::string HelpText() {
  std::string help = Usage;
  help += "\n"
          "Solves each FOLDER as velk started in it would: reads velk.in there and writes\n"
          "velk.out there, many folders at once, on threads. Without FOLDER, the folders'\n"
          "names are read from standard input, one a line. Each folder that fails is named\n"
          "on standard output with velk's report line; a summary goes to standard error.\n"
          "\n"
          "Options:\n";
  constexpr std::size_t FormWidth = 14;
  for (const OptionHelp& option : OptionList) {
    std::string forms = Forms(option);
    if (option.value != nullptr) {
      forms += std::string(" ") + option.value;
    }
    // Pads to the column but keeps at least two spaces: "--jsonl FILE" has 12 characters and just
    // fills the 14.
    forms.resize(std::max(forms.size() + 2, FormWidth), ' ');
    help += "  " + forms + option.text + "\n";
  }
  help += "\nExit status:\n";
  for (const StatusMeaning& meaning : StatusMeanings) {
    std::string status = std::to_string(meaning.status);
    status.resize(5, ' ');
    help += "  " + status + meaning.text + "\n";
  }
  help += "\nvelk-batch(1) tells more.\n";
  return help;
}

const char VersionLine[] = "velk-batch " VELK_VERSION "\n";

std::string TerminalListNotice(const Options& options) {
  return std::string("velk-batch: reading the folders' names from the terminal, ") +
         (options.nulSeparated ? "separated by NUL bytes" : "one a line") + "; end with " +
         system::endOfTerminalInput + "\n";
}

} // namespace batch
