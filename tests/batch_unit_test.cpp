// velk-batch's names, JSON text, shards and command line.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/command_line.h"
#include "batch/names.h"
#include "tests/support/files.h"

namespace {

// Escaping works byte by byte: tab, newline and carriage return get their short forms, other bytes
// below 0x20 and 0x7f become \x with two lowercase hex digits, and a backslash is doubled so that
// a real one can't be mistaken for the start of an escape. Bytes from 0x80 up pass through
// unchanged, even 0xff, which is not UTF-8.
TEST(BatchNamesTest, EscapedNamesKeepEveryByteButControlsAndBackslash) {
  const struct {
    // Held as std::string, not const char*, so that the NUL row can carry all its 5 bytes past the
    // NUL.
    std::string name;
    std::string escaped;
  } rows[] = {
      {"plain name", "plain name"},
      {"tab\there", "tab\\there"},
      {"new\nline\r", "new\\nline\\r"},
      {"back\\slash", "back\\\\slash"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {"\xff\xc3\xa9 kept", "\xff\xc3\xa9 kept"},
  };
  for (const auto& row : rows) {
    std::string escaped;
    batch::AppendEscaped(escaped, row.name);
    EXPECT_EQ(escaped, row.escaped) << row.name;
  }
}

// Each byte that belongs to no well-formed sequence becomes its own U+FFFD (ef bf bd), and the
// call returns false but still writes the whole string. So e2 82 followed by x gives two
// replacements and then the x, which is not swallowed. Unlike in AppendEscaped, 0x7f stays as it
// is, since JSON doesn't ask for it to be escaped.
TEST(BatchNamesTest, JsonStringsAreStrictUtf8) {
  const struct {
    std::string name;
    std::string json;
    bool valid;
  } rows[] = {
      {"a", "\"a\"", true},
      {"q\"b\\", "\"q\\\"b\\\\\"", true},
      {"\n\t\r\x01\x1f\x7f", "\"\\n\\t\\r\\u0001\\u001f\x7f\"", true},
      {"\xc3\xa9", "\"\xc3\xa9\"", true},                 // U+00E9
      {"\xe2\x82\xac", "\"\xe2\x82\xac\"", true},         // U+20AC
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\"", true}, // U+1F600
      {"\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\"", true}, // U+10FFFF
      {"\xed\x9f\xbf", "\"\xed\x9f\xbf\"", true},         // U+D7FF, below the surrogates
      {"\xff", "\"\xef\xbf\xbd\"", false},
      {"\xc0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\"", false},                 // overlong NUL
      {"\xc1\xbf", "\"\xef\xbf\xbd\xef\xbf\xbd\"", false},                 // overlong
      {"\xe0\x9f\xbf", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false}, // overlong
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false}, // a surrogate
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false},
      {"\xf0\x8f\xbf\xbf", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false},
      {"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\"", false},   // cut short
      {"\xe2\x82x", "\"\xef\xbf\xbd\xef\xbf\xbdx\"", false}, // cut short
      {"\x80", "\"\xef\xbf\xbd\"", false},                   // a lone continuation
      {"\xf5\x80\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", false},
  };
  for (const auto& row : rows) {
    std::string json;
    EXPECT_EQ(batch::AppendJsonString(json, row.name), row.valid) << row.name;
    EXPECT_EQ(json, row.json) << row.name;
  }
  std::string bytes;
  // The space matters: a hex escape takes every hex digit that follows, so \x00A would be the
  // single byte 0x0A.
  batch::AppendJsonBytes(bytes, "\xff\x00 A");
  EXPECT_EQ(bytes, "[255]") << "a NUL ends a C string";
  bytes.clear();
  // The length 3 carries the bytes past the NUL, and A comes out as its decimal value 65.
  batch::AppendJsonBytes(bytes, std::string("\xff\0A", 3));
  EXPECT_EQ(bytes, "[255,0,65]");
}

TEST(BatchNamesTest, ShardHashIsFnv1a) {
  // The published FNV-1a test vectors: the shard rule must never change.
  EXPECT_EQ(batch::ShardHash(""), 0xcbf29ce484222325U);
  // One byte is enough to tell FNV-1a, which XORs the byte in before it multiplies, from FNV-1,
  // which multiplies first.
  EXPECT_EQ(batch::ShardHash("a"), 0xaf63dc4c8601ec8cU);
  EXPECT_EQ(batch::ShardHash("foobar"), 0x85944171f73967e8U);
}

// The first row gives the defaults: 0 threads, no JSONL output, shard 1 of 1, names split by lines
// and no folders. Values may be joined to the option or be the next word, -- turns all later words
// into folders, and a lone - is a folder unless it is the value of --jsonl.
TEST(BatchCommandLineTest, GoodCommandLines) {
  const struct {
    std::vector<const char*> words;
    unsigned threads;
    const char* jsonl; // null: none
    unsigned shard;
    unsigned shards;
    bool nul;
    std::vector<std::string> folders;
  } rows[] = {
      {{}, 0, nullptr, 1, 1, false, {}},
      {{"-j", "8", "a", "b"}, 8, nullptr, 1, 1, false, {"a", "b"}},
      {{"-j8", "-0"}, 8, nullptr, 1, 1, true, {}},
      {{"--jsonl", "-", "a"}, 0, "-", 1, 1, false, {"a"}},
      {{"--jsonl=out.jsonl"}, 0, "out.jsonl", 1, 1, false, {}},
      {{"--shard", "2/3"}, 0, nullptr, 2, 3, false, {}},
      {{"--shard=3/3", "-j", "1024"}, 1024, nullptr, 3, 3, false, {}},
      {{"--", "-j", "--shard"}, 0, nullptr, 1, 1, false, {"-j", "--shard"}},
      {{"-", "a"}, 0, nullptr, 1, 1, false, {"-", "a"}},
  };
  for (const auto& row : rows) {
    std::vector<const char*> argv = {"velk-batch"};
    argv.insert(argv.end(), row.words.begin(), row.words.end());
    std::string error;
    const auto options = batch::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), error);
    // The lines below dereference options, so a failed parse has to end the test here. The first
    // row has no words, hence the check before words[0] is read for the message.
    ASSERT_TRUE(options) << error << " for " << (row.words.empty() ? "" : row.words[0]);
    EXPECT_EQ(options->threads, row.threads);
    EXPECT_EQ(options->jsonl.has_value(), row.jsonl != nullptr);
    // EXPECT_EQ above doesn't stop the test, so the optional is checked again before it is
    // dereferenced.
    if (row.jsonl != nullptr && options->jsonl) {
      EXPECT_EQ(*options->jsonl, row.jsonl);
    }
    EXPECT_EQ(options->shard, row.shard);
    EXPECT_EQ(options->shards, row.shards);
    EXPECT_EQ(options->nulSeparated, row.nul);
    EXPECT_EQ(options->folders, row.folders);
  }
}

// The limits from outside: threads run from 1 to 1024 and must be a whole number to the last
// character, and a shard K/N needs both parts with K from 1 to N. An empty value is refused like
// an absent one, an option without a value takes nothing joined to it, and --jsonlx doesn't pass
// as --jsonl. In the last row a good option comes first, and the missing value after it still
// fails the whole line.
TEST(BatchCommandLineTest, BadCommandLines) {
  const std::vector<std::vector<const char*>> rows = {
      {"-j"},
      {"-j", "0"},
      {"-j", "1025"},
      {"-j", "x"},
      {"-j", "8x"},
      {"-j", "-1"},
      {"--jsonl"},
      {"--jsonl="},
      {"--shard", "0/3"},
      {"--shard", "4/3"},
      {"--shard", "1/0"},
      {"--shard", "3"},
      {"--shard", "1/"},
      {"--shard", "/3"},
      {"--bogus"},
      {"-x"},
      {"-0x"},
      {"-hx"},
      {"--help=x"},
      {"--version=1"},
      {"--versions"},
      {"--jsonlx", "a"},
      {"--jsonl", "-", "--shard"},
  };
  for (const auto& row : rows) {
    std::vector<const char*> argv = {"velk-batch"};
    argv.insert(argv.end(), row.begin(), row.end());
    std::string error;
    EXPECT_FALSE(batch::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), error))
        << row[0] << (row.size() > 1 ? row[1] : "");
    EXPECT_FALSE(error.empty()) << row[0];
  }
}

// Puts the program's name in front as argv[0]. The words are taken by value, so the caller's row
// stays without it.
std::optional<batch::Options> Parse(std::vector<const char*> words, std::string& error) {
  words.insert(words.begin(), "velk-batch");
  return batch::ParseCommandLine(static_cast<int>(words.size()), words.data(), error);
}

// Help and version are flags in the parsed options, not errors, and folders around them are still
// collected. After -- they are plain folder names, and /? counts only as a whole word.
TEST(BatchCommandLineTest, HelpAndVersion) {
#ifdef _WIN32
  const bool slashQuestionIsHelp = true; // as cmd's own commands take it
#else
  const bool slashQuestionIsHelp = false; // a folder's name like any other
#endif
  const struct {
    std::vector<const char*> words;
    bool help;
    bool version;
    std::vector<std::string> folders;
  } rows[] = {
      {{"--help"}, true, false, {}},
      {{"-h"}, true, false, {}},
      {{"a", "--help", "b"}, true, false, {"a", "b"}},
      {{"--version"}, false, true, {}},
      {{"-j", "2", "--version"}, false, true, {}},
      {{"/?"},
       slashQuestionIsHelp,
       false,
       slashQuestionIsHelp ? std::vector<std::string>{} : std::vector<std::string>{"/?"}},
      {{"/?x"}, false, false, {"/?x"}},
      {{"x/?"}, false, false, {"x/?"}},
      {{"--", "/?"}, false, false, {"/?"}},
      {{"--", "--help", "--version"}, false, false, {"--help", "--version"}},
      {{"a"}, false, false, {"a"}},
  };
  for (const auto& row : rows) {
    std::string error;
    const auto options = Parse(row.words, error);
    ASSERT_TRUE(options) << error << " for " << row.words[0];
    EXPECT_EQ(options->help, row.help) << row.words[0];
    EXPECT_EQ(options->version, row.version) << row.words[0];
    EXPECT_EQ(options->folders, row.folders) << row.words[0];
  }
  EXPECT_EQ(std::string(batch::VersionLine), "velk-batch " VELK_VERSION "\n");
}

// A value that the option takes, for an option that takes one.
const char* GoodValue(batch::OptionName name) {
  // There is no default case, so a compiler that warns of unhandled enumerators points here when
  // OptionName grows.
  switch (name) {
  case batch::OptionName::Threads:
    return "4";
  case batch::OptionName::Jsonl:
    return "out.jsonl";
  case batch::OptionName::Shard:
    return "1/2";
  // These take no value; the null returned for them is compared with the null value in OptionList.
  case batch::OptionName::Nul:
  case batch::OptionName::End:
  case batch::OptionName::Help:
  case batch::OptionName::Version:
    break;
  }
  return nullptr;
}

// Each form of each option is what the parser takes, and --help names it with its text: an
// option that the parser takes is in the list, and the list is the help.
TEST(BatchCommandLineTest, HelpNamesEveryOptionThatTheParserTakes) {
  const std::string help = batch::HelpText();
  // Searching backwards from position 0 can match only at the start, so this checks that the help
  // begins with the usage.
  EXPECT_EQ(help.rfind(batch::Usage, 0), 0U) << help;
  std::set<std::string> forms;
  for (const batch::OptionHelp& option : batch::OptionList) {
    ASSERT_NE(option.text, nullptr);
    EXPECT_NE(std::string(option.text), "");
    // Both must be null or both set, which keeps GoodValue in step with the list.
    EXPECT_EQ(option.value != nullptr, GoodValue(option.name) != nullptr) << option.text;
    EXPECT_NE(help.find(option.text), std::string::npos) << option.text << " missing from\n"
                                                         << help;
    for (const char* form : {option.shortForm, option.longForm}) {
      if (form == nullptr) {
        continue;
      }
      EXPECT_TRUE(forms.insert(form).second) << form << " twice";
      // The space in front keeps -h from being found inside --help.
      std::string shown = std::string(" ") + form;
      shown += option.value != nullptr ? std::string(" ") + option.value : "";
      EXPECT_NE(help.find(shown), std::string::npos) << shown << " missing from\n" << help;
      std::vector<const char*> words = {form};
      if (option.value != nullptr) {
        words.push_back(GoodValue(option.name));
      }
      std::string error;
      EXPECT_TRUE(Parse(words, error)) << form << ": " << error;
    }
  }
  // A new form in the list fails here until the count is raised.
  EXPECT_EQ(forms.size(), 8U) << "-j --jsonl --shard -0 -- -h --help --version";
  for (const batch::StatusMeaning& meaning : batch::StatusMeanings) {
    // The space after the number keeps a status 1 from matching a row for 12.
    const std::string row = "\n  " + std::to_string(meaning.status) + " ";
    const std::size_t at = help.find(row);
    ASSERT_NE(at, std::string::npos) << row << " missing from\n" << help;
    // The search starts at the status's own row, so the same text earlier in the help doesn't
    // count.
    EXPECT_NE(help.find(meaning.text, at), std::string::npos) << meaning.text;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80U) << line;
  }
}

TEST(BatchCommandLineTest, TerminalListNoticeSaysHowTheListEnds) {
#ifdef _WIN32
  const std::string end = "end with Ctrl-Z, then Enter\n";
#else
  const std::string end = "end with Ctrl-D\n";
#endif
  batch::Options lines;
  EXPECT_EQ(batch::TerminalListNotice(lines),
            "velk-batch: reading the folders' names from the terminal, one a line; " + end);
  batch::Options nul;
  nul.nulSeparated = true;
  EXPECT_EQ(batch::TerminalListNotice(nul),
            "velk-batch: reading the folders' names from the terminal, separated by NUL bytes; " +
                end);
}

// The words of the manual's section: troff's escaped hyphens as hyphens.
std::string ManualSection(const std::string& heading) {
  // An unreadable manual becomes empty text, so the section isn't found and the result is "".
  std::string manual = support::ReadFile(VELK_BATCH_MAN_SOURCE).value_or("");
  for (std::size_t at = 0; (at = manual.find("\\-", at)) != std::string::npos;) {
    manual.erase(at, 1);
  }
  const std::size_t section = manual.find(".SH " + heading + "\n");
  if (section == std::string::npos) {
    return "";
  }
  // The section ends before the next .SH line. For the last section find gives npos, and substr
  // cuts the huge count down to the end of the text.
  return manual.substr(section, manual.find("\n.SH", section + 1) - section);
}

// velk-batch(1) describes each option, and lists the exit statuses, each once, in order.
TEST(BatchCommandLineTest, TheManualDescribesEveryOptionAndStatus) {
  const std::string options = ManualSection("OPTIONS");
  ASSERT_NE(options, "") << VELK_BATCH_MAN_SOURCE;
  for (const batch::OptionHelp& option : batch::OptionList) {
    for (const char* form : {option.shortForm, option.longForm}) {
      if (form == nullptr) {
        continue;
      }
      // The form as a word of a line: ".BI -j " N"", ".BR -h ", " --help".
      const std::string word = std::string(" ") + form;
      bool found = false;
      // A hit inside a longer word doesn't count, and the search moves on: " --" is also found at
      // the start of " --jsonl", but there a j follows it, not a space or a newline. The size
      // check keeps the look at the next character inside the text.
      for (std::size_t at = 0; !found && (at = options.find(word, at)) != std::string::npos;
           at += word.size()) {
        found = at + word.size() < options.size() &&
                (options[at + word.size()] == ' ' || options[at + word.size()] == '\n');
      }
      EXPECT_TRUE(found) << form << " missing from the options of velk-batch(1)";
    }
  }
  std::istringstream lines(ManualSection("EXIT STATUS"));
  std::vector<int> listed;
  for (std::string line; std::getline(lines, line);) {
    // Only .B lines whose text starts with a digit are statuses, so std::stoi has a number to
    // read: ".B 2" gives 2.
    if (line.rfind(".B ", 0) == 0 && line.size() > 3 && std::isdigit(line[3]) != 0) {
      listed.push_back(std::stoi(line.substr(3)));
    }
  }
  std::vector<int> statuses;
  for (const batch::StatusMeaning& meaning : batch::StatusMeanings) {
    statuses.push_back(meaning.status);
  }
  // Comparing whole vectors also catches a status listed twice, left out or out of order.
  EXPECT_EQ(listed, statuses);
}

} // namespace
