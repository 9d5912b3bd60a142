// velk-batch's names, JSON text, shards and command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/command_line.h"
#include "batch/names.h"

namespace {

TEST(BatchNamesTest, EscapedNamesKeepEveryByteButControlsAndBackslash) {
  const struct {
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
  batch::AppendJsonBytes(bytes, "\xff\x00 A");
  EXPECT_EQ(bytes, "[255]") << "a NUL ends a C string";
  bytes.clear();
  batch::AppendJsonBytes(bytes, std::string("\xff\0A", 3));
  EXPECT_EQ(bytes, "[255,0,65]");
}

TEST(BatchNamesTest, ShardHashIsFnv1a) {
  // The published FNV-1a test vectors: the shard rule must never change.
  EXPECT_EQ(batch::ShardHash(""), 0xcbf29ce484222325U);
  EXPECT_EQ(batch::ShardHash("a"), 0xaf63dc4c8601ec8cU);
  EXPECT_EQ(batch::ShardHash("foobar"), 0x85944171f73967e8U);
}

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
    ASSERT_TRUE(options) << error << " for " << (row.words.empty() ? "" : row.words[0]);
    EXPECT_EQ(options->threads, row.threads);
    EXPECT_EQ(options->jsonl.has_value(), row.jsonl != nullptr);
    if (row.jsonl != nullptr && options->jsonl) {
      EXPECT_EQ(*options->jsonl, row.jsonl);
    }
    EXPECT_EQ(options->shard, row.shard);
    EXPECT_EQ(options->shards, row.shards);
    EXPECT_EQ(options->nulSeparated, row.nul);
    EXPECT_EQ(options->folders, row.folders);
  }
}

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

} // namespace
