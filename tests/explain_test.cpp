// velk-explain's account of a run: the same end as velk, failures located, the textbook
// maximum flow, and output that Graphviz and a JSON parser accept.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <queue>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "explain/account.h"
#include "explain/command.h"
#include "explain/describe.h"
#include "explain/report.h"
#include "solver/places.h"
#include "tests/support/fake_system.h"
#include "tests/support/random_network.h"
#include "tests/support/report_line.h"

namespace {

namespace fs = std::filesystem;
namespace place = velk::place;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// velk and velk-explain on the same bytes, both on the fake system.
struct BothRuns {
  int status;
  std::string standardOutput;
  std::optional<std::string> written;
  explain::Account account;
};

// readLimit: the most bytes one read delivers.
BothRuns RunBoth(const std::string& input, std::size_t readLimit = 1 << 20) {
  fake::Installed fake;
  fake.system.readLimit = readLimit;
  fake.system.files["velk.in"] = input;
  const int status = fake::RunProgram(fake);
  BothRuns runs{status, fake.system.standardOutput, fake.system.File("velk.out"), {}};
  fake.system.files.erase("velk.out");
  runs.account = explain::Explain("velk.in", fake.system.Platform());
  EXPECT_FALSE(fake.system.File("velk.out")) << "velk-explain wrote velk.out";
  return runs;
}

void ExpectSameEnd(const std::string& input, const std::string& name,
                   std::size_t readLimit = 1 << 20) {
  const BothRuns runs = RunBoth(input, readLimit);
  const explain::Account& account = runs.account;
  EXPECT_EQ(account.exitStatus, runs.status) << name;
  EXPECT_EQ(account.reportLine, runs.standardOutput) << name;
  if (runs.status == 0) {
    ASSERT_TRUE(account.result) << name;
    EXPECT_EQ(std::to_string(*account.result) + "\r\n", runs.written) << name;
    EXPECT_FALSE(account.failure) << name;
  } else {
    EXPECT_FALSE(account.result) << name;
    ASSERT_TRUE(account.failure) << name;
    EXPECT_EQ(account.failure->number, runs.status) << name;
  }
}

std::vector<fs::path> Examples() {
  std::vector<fs::path> examples;
  for (const auto& entry : fs::directory_iterator(VELK_EXAMPLES)) {
    examples.push_back(entry.path());
  }
  std::sort(examples.begin(), examples.end());
  return examples;
}

TEST(ExplainTest, EndsAsVelkOnEveryExample) {
  for (const fs::path& example : Examples()) {
    const std::string input = ReadFile(example / "velk.in");
    ExpectSameEnd(input, example.filename().string());
    EXPECT_EQ(std::to_string(*RunBoth(input).account.result) + "\r\n",
              ReadFile(example / "velk.out"))
        << example;
  }
}

TEST(ExplainTest, EndsAsVelkOnRandomNetworksAndBytes) {
  std::mt19937 random(13);
  for (int round = 0; round < 3000; ++round) {
    const auto shape = static_cast<support::Shape>(round % support::ShapeCount);
    std::vector<long long> numbers = support::RandomNetwork(random, shape);
    if (round % 7 == 0) { // cut short: the rest reads as 0
      numbers.resize(std::uniform_int_distribution<std::size_t>(0, numbers.size())(random));
    }
    ExpectSameEnd(fake::Numbers(numbers), "random network " + std::to_string(round));
  }
  const std::string alphabet = "0123456789 \n\r\t$-+aF\x1A";
  for (int round = 0; round < 1000; ++round) {
    std::string bytes;
    const int length = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < length; ++i) {
      bytes +=
          round % 2 == 0
              ? alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)]
              : static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    }
    ExpectSameEnd(bytes, "random bytes " + std::to_string(round), round % 3 == 0 ? 3 : 1 << 20);
  }
}

// Every failure that bytes can cause, located: the number, the check that stopped the run,
// which number of the file it was and what the loader read it as, and where it stands.
TEST(ExplainTest, LocatesEveryFailureOfTheBytes) {
  const struct {
    std::string input;
    int number;
    velk::Place place;
    std::int64_t ordinal;
    std::uint64_t line;
    std::uint64_t column;
    std::string text;
    std::string reading;
  } rows[] = {
      {"x 1 1", 106, place::ReadCounts, 1, 1, 1, "x", "N, the size of the first group"},
      {"7 $ 1", 106, place::ReadCounts, 2, 1, 3, "$", "M, the size of the middle group"},
      {"1 1 --5", 106, place::ReadCounts, 3, 1, 5, "--5", "K, the size of the last group"},
      {"\xEF\xBB\xBF"
       "1 1 1",
       106, place::ReadCounts, 1, 1, 1,
       "\xEF\xBB\xBF"
       "1",
       "N, the size of the first group"},
      {"1 1 1 1x5 1 2 1 3", 106, place::ReadCapacity, 4, 1, 7, "1x5", "the capacity of node 2"},
      {"1 1 1\r\n5\r\n2147483648 2", 106, place::ReadArcCount, 5, 3, 1, "2147483648",
       "the arc count of node 1"},
      {"1 1 1\n5\n1 2\n1 3.0", 106, place::ReadNode, 8, 4, 3, "3.0",
       "node number 1 of the arc list of node 2"},
      {"1\r1\r1\r5\r2 2 $100000000", 106, place::ReadNode, 7, 5, 5, "$100000000",
       "node number 2 of the arc list of node 1"},
      {"1 1 1 5 1 2 1 203", 201, place::NodeLimit, 8, 1, 15, "203",
       "node number 1 of the arc list of node 2"},
      {"1 1 1 5\n3 2 2 -1", 201, place::NodeLimit, 8, 2, 7, "-1",
       "node number 3 of the arc list of node 1"},
      {"1 1 1 5 1 $FFFF", 201, place::NodeLimit, 6, 1, 11, "$FFFF",
       "node number 1 of the arc list of node 1"},
      {"100 100 2", 201, place::CountLimit, 3, 1, 9, "2", "K, the size of the last group"},
      {"1\n-1 1", 201, place::CountLimit, 2, 2, 1, "-1", "M, the size of the middle group"},
      {"\t65535 1 1", 201, place::CountLimit, 1, 1, 2, "65535", "N, the size of the first group"},
  };
  // Blocks that end anywhere, inside a number text too, give the same places.
  for (const std::size_t readLimit : {std::size_t{1} << 20, std::size_t{1}, std::size_t{5}}) {
    for (const auto& row : rows) {
      const BothRuns runs = RunBoth(row.input, readLimit);
      const std::string name = row.input + " read " + std::to_string(readLimit) + " at a time";
      ASSERT_EQ(runs.status, row.number) << name;
      ASSERT_TRUE(runs.account.failure) << name;
      const explain::Failure& failure = *runs.account.failure;
      EXPECT_EQ(failure.report, ReportLine(row.number, row.place)) << name;
      ASSERT_TRUE(failure.at) << name;
      EXPECT_EQ(failure.at->ordinal, row.ordinal) << name;
      EXPECT_EQ(failure.line, row.line) << name;
      EXPECT_EQ(failure.column, row.column) << name;
      EXPECT_EQ(explain::TextOf(runs.account, *failure.at), row.text) << name;
      EXPECT_EQ(explain::ReadingOf(*failure.at), row.reading) << name;
    }
  }
}

// Far into the input, past any block the reader holds: lines of every kind of end, a line
// of 200000 separators, a text cut by the end of a block, and a count whose failure shows
// two numbers and 300000 separators later. Each is found where it stands, and shown in its
// line with the bytes around it.
TEST(ExplainTest, LocatesFailuresFarIntoTheInput) {
  const std::string block(velk::ReadBlockSize - 7, ' ');
  const struct {
    std::string input;
    int number;
    std::int64_t ordinal;
    std::uint64_t line;
    std::uint64_t column;
    std::string text;
    std::string shown; // the line as shown, from its start
  } rows[] = {
      {"1 1 1 5" + std::string(70000, '\n') + "\r\n\r\n\r\r" + "   x 7", 106, 5, 70005, 4, "x",
       "   x 7"},
      {std::string(200000, '\0') + "1 1 1 $1FFFFFFFF", 106, 4, 1, 200007, "$1FFFFFFFF", "..."},
      {"1 1 " + block + "12x45 2" + std::string(70000, ' '), 106, 3, 1, 5 + block.size(), "12x45",
       "..."},
      {"1\n-1" + std::string(300000, ' ') + "1 1", 201, 2, 2, 1, "-1", "-1  "},
      {"1 0 0" + std::string(velk::ReadBlockSize, '\t') + "\n 1 " + std::string(40, '9'), 106, 5, 2,
       4, std::string(32, '9'), " 1 " + std::string(40, '9')},
  };
  for (const std::size_t readLimit : {std::size_t{1} << 20, std::size_t{4093}}) {
    for (const auto& row : rows) {
      const std::string name = row.text + " read " + std::to_string(readLimit) + " at a time";
      const BothRuns runs = RunBoth(row.input, readLimit);
      ASSERT_EQ(runs.status, row.number) << name;
      ASSERT_TRUE(runs.account.failure && runs.account.failure->at) << name;
      const explain::Failure& failure = *runs.account.failure;
      EXPECT_EQ(failure.at->ordinal, row.ordinal) << name;
      EXPECT_EQ(failure.line, row.line) << name;
      EXPECT_EQ(failure.column, row.column) << name;
      EXPECT_EQ(explain::TextOf(runs.account, *failure.at), row.text) << name;
      EXPECT_GE(runs.account.bytesRead, failure.at->offset + row.text.size()) << name;
      EXPECT_LE(runs.account.bytesRead, row.input.size()) << name;
      // The excerpt holds the text and some bytes before it, never the whole input.
      const explain::Excerpt& around = failure.around;
      EXPECT_LE(around.offset, failure.at->offset) << name;
      EXPECT_LE(around.bytes.size(), 2 * explain::InputTrace::Context + row.text.size()) << name;
      EXPECT_EQ(around.bytes.substr(failure.at->offset - around.offset, row.text.size()), row.text)
          << name;
      std::ostringstream text;
      explain::WriteText(text, runs.account, "velk.in", false);
      const std::string label = "  " + std::to_string(row.line) + " | ";
      EXPECT_NE(text.str().find(label + row.shown), std::string::npos) << name << "\n"
                                                                       << text.str();
    }
  }
}

// A text of 32 bytes is too long, one of 31 is not; only where its bytes go on is it cut.
TEST(ExplainTest, SaysWhetherATextOf32BytesWasCut) {
  const struct {
    std::string digits;
    std::string behind;
    bool tooLong;
    bool cut;
  } rows[] = {{std::string(33, '1'), "", true, true},   {std::string(32, '1'), " 1", true, false},
              {std::string(32, '1'), "", true, false},  {std::string(32, '1'), "\x1A", true, false},
              {std::string(31, '9'), "", false, false}, {std::string(31, '9'), " 1", false, false}};
  for (const auto& row : rows) {
    const std::string name =
        std::to_string(row.digits.size()) + " digits, cut: " + (row.cut ? "yes" : "no");
    const BothRuns runs = RunBoth("\n" + row.digits + row.behind);
    ASSERT_TRUE(runs.account.failure && runs.account.failure->at) << name;
    EXPECT_EQ(explain::TextOf(runs.account, *runs.account.failure->at), row.digits.substr(0, 32))
        << name;
    EXPECT_EQ(runs.account.failure->line, 2U) << name;
    const std::string meaning = explain::MeaningOf(runs.account);
    EXPECT_EQ(meaning.find("is too long") != std::string::npos, row.tooLong) << meaning;
    EXPECT_EQ(meaning.find("go on") != std::string::npos, row.cut) << meaning;
    EXPECT_NE(meaning.find("outside the 32-bit range"), std::string::npos) << meaning;
  }
}

// The failing text is quoted byte for byte: a byte that could read as the quote's end or
// an escape's start (the quote itself, the backslash), a control byte and one beyond ASCII
// are each shown as an escape of their own.
TEST(ExplainTest, QuotesTheFailingTextByteForByte) {
  const struct {
    std::string text;
    std::string quoted;
  } rows[] = {
      {"12a\\bc", "\"12a\\x5Cbc\""},  {"1\"2", "\"1\\x222\""}, {"$1x\x7F", "\"$1x\\x7F\""},
      {"\xC3\xA9", "\"\\xC3\\xA9\""}, {"-x~", "\"-x~\""},
  };
  for (const auto& row : rows) {
    const BothRuns runs = RunBoth("1 1 " + row.text + " 1");
    ASSERT_EQ(runs.status, 106) << row.quoted;
    ASSERT_TRUE(runs.account.failure && runs.account.failure->at) << row.quoted;
    EXPECT_EQ(explain::TextOf(runs.account, *runs.account.failure->at), row.text) << row.quoted;
    const std::string meaning = explain::MeaningOf(runs.account);
    EXPECT_EQ(meaning.rfind(row.quoted + " ", 0), 0U) << meaning;
  }
}

TEST(ExplainTest, FileFailuresShowTheirNumberAndMeaning) {
#ifdef _WIN32
  // Windows tells a missing folder on the path from a missing file, and opens no folder as a
  // file.
  constexpr int MissingFolder = 3;
  constexpr velk::Place FolderRead = place::OpenInput;
#else
  constexpr int MissingFolder = 2;
  constexpr velk::Place FolderRead = place::ReadCounts;
#endif
  {
    const explain::Account missing = explain::Explain("/nonexistent-folder-of-velk/velk.in");
    ASSERT_TRUE(missing.failure);
    EXPECT_EQ(missing.failure->number, MissingFolder);
    EXPECT_EQ(missing.failure->report, ReportLine(MissingFolder, place::OpenInput));
    EXPECT_NE(explain::MeaningOf(missing).find("does not exist"), std::string::npos);
    EXPECT_FALSE(missing.failure->at);
  }
  {
    const explain::Account folder = explain::Explain(fs::temp_directory_path().string());
    ASSERT_TRUE(folder.failure);
    EXPECT_EQ(folder.failure->number, 5);
    EXPECT_EQ(folder.failure->report, ReportLine(5, FolderRead));
  }
  fake::Installed fake;
  fake.system.files["some.in"] = "1 1 1 5 1 2 1 3\n"; // no read behind the last number
  fake.system.fault = {2, EIO};                       // the first read
  const explain::Account faulty = explain::Explain("some.in", fake.system.Platform());
  ASSERT_TRUE(faulty.failure);
  EXPECT_EQ(faulty.failure->number, 161);
  EXPECT_EQ(faulty.failure->report, ReportLine(161, place::ReadCounts));
  EXPECT_NE(explain::MeaningOf(faulty).find("I/O error"), std::string::npos);
  ASSERT_TRUE(faulty.failure->at);
  EXPECT_TRUE(faulty.failure->readFailed);
  std::ostringstream faultyText;
  explain::WriteText(faultyText, faulty, "some.in", false);
  EXPECT_NE(faultyText.str().find("no text: the read failed"), std::string::npos)
      << faultyText.str();
  EXPECT_EQ(faultyText.str().find("ended"), std::string::npos) << faultyText.str();

  fake.system.calls.clear();
  fake.system.fault = {3, EIO}; // the open, one read, the close
  const explain::Account closing = explain::Explain("some.in", fake.system.Platform());
  ASSERT_TRUE(closing.failure);
  EXPECT_EQ(closing.failure->report, ReportLine(160, place::CloseInput));
  EXPECT_EQ(explain::MeaningOf(closing), failure::MeaningOf(failure::WriteFault)->text);
  EXPECT_FALSE(closing.failure->at);
}

// velk-explain says what the one failure table says: each number's own row, a device code
// within the device range, and the system's own words for an errno passed through.
TEST(ExplainTest, MeaningsComeFromTheFailureTable) {
  explain::Account account;
  explain::Failure& failure = account.failure.emplace();
  for (const failure::Meaning& row : failure::meanings) {
    if (row.system == failure::System::Windows || row.holds != failure::Holds::Named ||
        row.first != row.last) {
      continue;
    }
    failure.number = row.first;
    EXPECT_EQ(explain::MeaningOf(account), row.text) << row.first;
  }
  const struct {
    int number;
    std::string meaning;
  } rows[] = {
      {181, std::string(failure::MeaningOf(150 + 31)->text) + " (here 31)"},
#ifdef _WIN32
      // Windows names its device codes itself: its row is the narrower one.
      {151, failure::MeaningOf(151)->text},
      {182, "a status that no failure of velk has"}, // codes of 100 and more never pass
      {7, failure::MeaningOf(1)->text},              // a code of Windows, not an errno
#else
      {151, std::string(failure::MeaningOf(150 + 31)->text) + " (here 1)"},
      {182, std::string(failure::MeaningOf(1)->text) + " (" + std::strerror(182) + ")"},
      {EBADF, std::string(failure::MeaningOf(1)->text) + " (" + std::strerror(EBADF) + ")"},
#endif
  };
  for (const auto& row : rows) {
    failure.number = row.number;
    EXPECT_EQ(explain::MeaningOf(account), row.meaning) << row.number;
  }
}

// The maximum flow of the split network by shortest augmenting paths, written apart from
// the one velk-explain uses.
std::int64_t SmallMaxFlow(const explain::Network& network) {
  const auto sink = static_cast<std::size_t>(network.sink);
  const std::size_t size = 2 * sink + 2; // v enters at 2v, leaves at 2v + 1
  const std::size_t unreached = size;
  std::vector<std::vector<std::int64_t>> room(size, std::vector<std::int64_t>(size, 0));
  for (std::size_t v = 2; v <= sink; ++v) {
    room[2 * v][2 * v + 1] = std::max<std::int64_t>(network.capacity[v], 0);
  }
  for (std::size_t a = 1; a <= sink; ++a) {
    for (std::size_t b = 2; b <= sink; ++b) {
      if (a != b && velk::Contains(network.link[a], static_cast<velk::Vertex>(b))) {
        room[2 * a + 1][2 * b] = 1 << 30;
      }
    }
  }
  std::int64_t total = 0;
  for (;;) {
    std::vector<std::size_t> before(size, unreached);
    std::queue<std::size_t> waiting;
    waiting.push(3);
    before[3] = 3;
    while (!waiting.empty() && before[2 * sink + 1] == unreached) {
      const std::size_t at = waiting.front();
      waiting.pop();
      for (std::size_t next = 0; next < size; ++next) {
        if (before[next] == unreached && room[at][next] > 0) {
          before[next] = at;
          waiting.push(next);
        }
      }
    }
    if (before[2 * sink + 1] == unreached) {
      return total;
    }
    std::int64_t amount = 1LL << 40;
    for (std::size_t at = 2 * sink + 1; at != 3; at = before[at]) {
      amount = std::min(amount, room[before[at]][at]);
    }
    for (std::size_t at = 2 * sink + 1; at != 3; at = before[at]) {
      room[before[at]][at] -= amount;
      room[at][before[at]] += amount;
    }
    total += amount;
  }
}

TEST(ExplainTest, TextbookMaxFlowBesideVelksResult) {
  const struct {
    const char* example;
    std::int32_t result;
    std::int64_t textbook;
  } rows[] = {{"chain", 5, 5}, {"dead-end", 12, 10}, {"arc-into-source", 30001, 1}};
  for (const auto& row : rows) {
    const BothRuns runs = RunBoth(ReadFile(fs::path(VELK_EXAMPLES) / row.example / "velk.in"));
    EXPECT_EQ(runs.account.result, row.result) << row.example;
    EXPECT_EQ(runs.account.textbookMaxFlow, row.textbook) << row.example;
  }
  for (const fs::path& example : Examples()) {
    const BothRuns runs = RunBoth(ReadFile(example / "velk.in"));
    EXPECT_EQ(runs.account.textbookMaxFlow, SmallMaxFlow(*runs.account.network)) << example;
  }
  std::mt19937 random(31);
  for (int round = 0; round < 300; ++round) {
    const BothRuns runs =
        RunBoth(fake::Numbers(support::RandomNetwork(random, support::Shape::Small)));
    if (runs.account.network && runs.account.result) {
      EXPECT_EQ(runs.account.textbookMaxFlow, SmallMaxFlow(*runs.account.network)) << round;
    }
  }
}

std::vector<std::string> Points(const explain::Account& account) {
  std::vector<std::string> points;
  for (const auto& group : explain::Differences(account)) {
    for (const explain::Difference& point : group) {
      points.push_back(point.message);
    }
  }
  return points;
}

TEST(ExplainTest, PointsAtTheDeadEndAndTheStepBackFromTheSource) {
  const BothRuns deadEnd = RunBoth("1 2 1 3 10 2 2 3 0 1 4");
  const std::vector<std::string> why = Points(deadEnd.account);
  ASSERT_FALSE(why.empty());
  EXPECT_TRUE(std::any_of(why.begin(), why.end(), [](const std::string& point) {
    return point.find("node 3") == 0 && point.find("dead end node 2") != std::string::npos;
  })) << why.back();

  const BothRuns intoSource = RunBoth("1 2 1 1 5 1 2 1 4 2 4 0");
  const std::vector<std::string> back = Points(intoSource.account);
  EXPECT_TRUE(std::any_of(back.begin(), back.end(), [](const std::string& point) {
    return point.find("from node 0 back into node 3 against the arc 3 -> 0") != std::string::npos;
  }));
  // Node 2 is entered against the arc 2 -> 3, which carries nothing.
  const std::vector<std::string> carriesNothing =
      Points(RunBoth("2 3 1 300 300 300 1 3 3 3 4 5 1 6 1 6 1 6").account);
  EXPECT_TRUE(std::any_of(carriesNothing.begin(), carriesNothing.end(), [](const std::string& p) {
    return p.find("pass 1 steps from node 3 back into node 2 against the arc 2 -> 3") == 0;
  }));
  EXPECT_TRUE(explain::Differences(RunBoth("1 1 1 5 1 2 1 3").account).empty());
}

std::string TextOf(const explain::Account& account, std::size_t width, bool full = false) {
  std::ostringstream out;
  explain::WriteText(out, account, "velk.in", full, width);
  return out.str();
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// Wrapping moves line breaks, nothing else: at every width each line fits, a paragraph's
// further lines hang under its first, and the words are those of the widest account.
TEST(ExplainTest, TheTextFitsTheWidth) {
  std::vector<std::string> inputs = {"1 1 1 5 1 2\n1 300", "1 1 $1FFFFFFFF",
                                     "1 1 1 70000 1 2 2 3 3 9 -2"};
  for (const fs::path& example : Examples()) {
    inputs.push_back(ReadFile(example / "velk.in"));
  }
  for (const std::string& input : inputs) {
    const explain::Account account = RunBoth(input).account;
    const std::vector<std::string> words = Words(TextOf(account, 10000));
    for (const std::size_t width : {40U, 57U, 80U, 132U}) {
      const std::string text = TextOf(account, width);
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), width) << line;
      }
      EXPECT_EQ(Words(text), words) << input << " at width " << width << "\n" << text;
    }
  }
  // The failing number's line is cut to a window that fits, around the number.
  std::string longLine = "1 1 1 5 200";
  for (int i = 0; i < 150; ++i) {
    longLine += " 2";
  }
  longLine += " x" + std::string(200, ' ') + "3";
  const explain::Account failed = RunBoth(longLine).account;
  for (const std::size_t width : {40U, 57U, 80U, 132U}) {
    const std::string text = TextOf(failed, width);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), width) << line;
    }
    EXPECT_NE(text.find(" 2 2 x "), std::string::npos) << text;
    EXPECT_NE(text.find("\n  1 | ..."), std::string::npos) << text;
  }
  // A bullet's further lines hang under its text, a route's under its row.
  const std::string deadEnd = TextOf(RunBoth("1 2 1 3 10 2 2 3 0 1 4").account, 40);
  EXPECT_NE(deadEnd.find("\n  - node 3 (middle, capacity 10) ends\n    with flow 12: "),
            std::string::npos)
      << deadEnd;
  const std::string routes =
      TextOf(RunBoth("2 3 1 300 300 300 1 3 3 3 4 5 1 6 1 6 1 6").account, 30);
  EXPECT_NE(routes.find("\n  pass 1: 0 -> 1 -> 3 <- 2\n      -> 4 -> 6 -> 7\n"), std::string::npos)
      << routes;
}

// The summary says what matters at a glance: the causes that explain most of the gap first,
// vertices alike told as one, each row's dead ends, a result past 16 bits, and "others"
// only where passes repeat.
TEST(ExplainTest, TheSummaryReadsAtAGlance) {
  const auto text = [](const char* example) {
    return TextOf(RunBoth(ReadFile(fs::path(VELK_EXAMPLES) / example / "velk.in")).account, 80);
  };
  const std::string intoSource = text("arc-into-source");
  const std::size_t step = intoSource.find("  - passes 2-6001 step from node 0 back into node 3");
  const std::size_t over =
      intoSource.find("  - nodes 4 (last) and 5 (sink), each of capacity 30000");
  ASSERT_NE(step, std::string::npos) << intoSource;
  ASSERT_NE(over, std::string::npos) << intoSource;
  EXPECT_LT(step, over) << "the step explains 30000 of the gap, the overfilling 1";
  EXPECT_NE(intoSource.find("booked 30000; fills 4, 5; dead ends 1\n"), std::string::npos)
      << intoSource;

  const std::string merged = text("flow-32767");
  EXPECT_NE(merged.find("  - nodes 1 (first), 3 (last) and 4 (sink), each of capacity 30000, "
                        "end with\n    flow 32767: pass 2 booked 30000 on each while it had "
                        "room 27233;"),
            std::string::npos)
      << merged;
  EXPECT_EQ(merged.find("node 1 (first, capacity"), std::string::npos) << merged;
  EXPECT_EQ(merged.find("past 32767"), std::string::npos) << merged;
  for (const char* past : {"flow-32768", "flow-59999"}) {
    EXPECT_NE(text(past).find("\n            past 32767, the largest 16-bit flow: velk keeps "
                              "flows in 32 bits and\n"),
              std::string::npos)
        << text(past);
  }
  EXPECT_NE(text("dead-end")
                .find("bottleneck 3, set by node 2, a dead end; booked 12; fills 3; "
                      "dead ends 2\n"),
            std::string::npos);
  const struct {
    const char* example;
    const char* passes;
  } rows[] = {{"chain", "Passes      2, each computed; the last found no route\n"},
              {"empty", "Passes      1: it found no route\n"},
              {"dead-end", "Passes      5, 2 of them computed (the others repeat one "
                           "exactly); the last\n"}};
  for (const auto& row : rows) {
    EXPECT_NE(text(row.example).find(row.passes), std::string::npos) << text(row.example);
  }
}

TEST(ExplainTest, PassesOneRowPerDistinctPass) {
  using explain::RouteStep;
  const explain::Account deadEnd = RunBoth("1 2 1 3 10 2 2 3 0 1 4").account;
  ASSERT_EQ(deadEnd.passes.size(), 2U);
  const explain::Pass& booked = deadEnd.passes[0];
  EXPECT_EQ(booked.first, 1);
  EXPECT_EQ(booked.count, 4);
  EXPECT_EQ(booked.route,
            (std::vector<RouteStep>{{1, true}, {2, true}, {4, true}, {5, true}, {6, true}}));
  EXPECT_EQ(booked.bottleneck, 3);
  EXPECT_EQ(booked.setBy, 3);
  EXPECT_EQ(booked.filled, std::vector<velk::Vertex>{4});
  EXPECT_EQ(deadEnd.passes[1].first, 5);
  EXPECT_FALSE(deadEnd.passes[1].reachedSink);
  EXPECT_EQ(deadEnd.passCount, 5);

  const explain::Account backward = RunBoth("2 3 1 300 300 300 1 3 3 3 4 5 1 6 1 6 1 6").account;
  ASSERT_EQ(backward.passes.size(), 3U);
  EXPECT_EQ(backward.passes[0].route,
            (std::vector<RouteStep>{
                {1, true}, {2, true}, {4, true}, {3, false}, {5, true}, {7, true}, {8, true}}));
  EXPECT_EQ(backward.passes[1].route,
            (std::vector<RouteStep>{{1, true}, {3, true}, {6, true}, {7, true}, {8, true}}));
  EXPECT_TRUE(velk::Contains(backward.passes[1].entered, 2)); // the dead end
}

TEST(ExplainTest, FlagsWhatACarefulReaderWouldWantToSee) {
  using explain::FlagKind;
  const struct {
    std::string input;
    FlagKind kind;
    velk::Vertex vertex;
  } rows[] = {
      {"1 1 1 70000 1 2 1 3", FlagKind::Stored16, 3},
      {"1 1 1 5 1 2", FlagKind::ReadPastEnd, 3},
      {"1 1 1 5 -2 1 3", FlagKind::NegativeArcCount, 2},
      {"1 1 1 5 2 2 0 1 3", FlagKind::ArcIntoSource, 2},
      {"1 1 1 5 1 2 2 3 2", FlagKind::SelfArc, 3},
      {"1 1 1 5 3 2 2 2 1 3", FlagKind::RepeatedArc, 2},
      {"1 2 1 5 5 2 2 3 2 3 1 4", FlagKind::ArcBackward, 3},
      {"1 1 1 5 1 2 2 3 9", FlagKind::ArcPastSink, 3},
      {"1 1 1 0 1 2 1 3", FlagKind::CapacityNotPositive, 3},
      {"1 1 1 31000 1 2 1 3", FlagKind::CapacityAboveUnlimited, 3},
      {"1 2 1 5 5 1 2 1 4 0", FlagKind::Unreachable, 4},
  };
  for (const auto& row : rows) {
    const explain::Account account = RunBoth(row.input).account;
    EXPECT_TRUE(std::any_of(account.flags.begin(), account.flags.end(),
                            [&](const explain::Flag& flag) {
                              return flag.kind == row.kind && flag.vertex == row.vertex;
                            }))
        << row.input;
  }
  const explain::Account ended = RunBoth("1 1 1 5\x1A 1 2 1 3").account;
  ASSERT_FALSE(ended.flags.empty());
  EXPECT_EQ(explain::FlagText(ended, ended.flags[0]),
            "a byte 0x1A ends the input before the arc count of node 1: it and 1 more number read "
            "as 0 (number 5, line 1, column 8)");
  const explain::Account repeated = RunBoth("1 1 1 5 3 2 2 2 1 3").account;
  EXPECT_EQ(repeated.network->arcsRead[2], 3);
  EXPECT_TRUE(RunBoth("1 1 1 5 1 2 1 3").account.flags.empty());
}

#ifndef _WIN32
std::string Written(const explain::Account& account, bool dot) {
  std::ostringstream out;
  if (dot) {
    explain::WriteDot(out, account);
  } else {
    explain::WriteJson(out, account);
  }
  return out.str();
}

// Whether `command` accepts the text on its standard input.
bool Accepts(const std::string& command, const std::string& text) {
  // Tests run in parallel processes: each its own file.
  const fs::path file =
      fs::temp_directory_path() / ("velk-explain-test-output-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary) << text;
  const int status = std::system((command + " < " + file.string() + " > /dev/null").c_str());
  fs::remove(file);
  return status == 0;
}

TEST(ExplainTest, GraphvizAcceptsTheDotOfEveryExample) {
  if (std::system("command -v dot > /dev/null") != 0) {
    GTEST_SKIP() << "Graphviz (dot) is not installed";
  }
  for (const fs::path& example : Examples()) {
    EXPECT_TRUE(Accepts("dot -Tsvg", Written(RunBoth(ReadFile(example / "velk.in")).account, true)))
        << example;
  }
  EXPECT_TRUE(Accepts("dot -Tsvg", Written(RunBoth("1 1 x").account, true)));
}

// A Python program that reads the JSON as a tool must, its bytes decoded strictly as UTF-8,
// and exits with `check`, an expression of the JSON as d and of its failure as f.
std::string JsonCheck(const std::string& check = "True") {
  return "python3 -c 'import json, sys; "
         "d = json.loads(sys.stdin.buffer.read().decode(\"utf-8\", \"strict\")); "
         "f = d[\"failure\"]; sys.exit(not (" +
         check + "))'";
}

// The JSON is printable ASCII whatever the input: the input's bytes, 0x7F and above
// included, are numbers, and every other text escapes what is not printable.
TEST(ExplainTest, TheJsonParses) {
  const std::string rawBytes = "1 1 1 5 1 2 1\x7f\xff"
                               "3";
  std::vector<std::string> inputs = {rawBytes, "1 1 1 5 1 2 1 300", "1 1 1 70000 1 2 1 3"};
  for (const fs::path& example : Examples()) {
    inputs.push_back(ReadFile(example / "velk.in"));
  }
  std::vector<std::string> written;
  for (const std::string& input : inputs) {
    written.push_back(Written(RunBoth(input).account, false));
    EXPECT_TRUE(std::all_of(written.back().begin(), written.back().end(), [](char c) {
      return c == '\n' || (c >= 0x20 && c < 0x7F);
    })) << written.back();
  }
  if (std::system("command -v python3 > /dev/null") != 0) {
    GTEST_SKIP() << "python3 is not installed";
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_TRUE(Accepts(JsonCheck(), written[i])) << inputs[i];
  }
  // The members a tool reads, as they stand in the account.
  EXPECT_TRUE(
      Accepts(JsonCheck("f[\"number\"] == 106 and f[\"at\"][\"bytes\"] == [49, 127, 255, 51]"),
              written[0]));
  EXPECT_TRUE(
      Accepts(JsonCheck("d[\"result\"] is None and d[\"textbook_max_flow\"] is None and "
                        "f[\"number\"] == 201 and f[\"place\"] == 9 and "
                        "f[\"at\"][\"line\"] == 2 and f[\"at\"][\"column\"] == 3 and "
                        "f[\"at\"][\"offset\"] == 14 and "
                        "f[\"at\"][\"bytes\"] == [51, 48, 48] and f[\"at\"][\"value\"] == 300 and "
                        "f[\"report\"] == \"Runtime error 201 at 0000:0009.\\r\\n\""),
              Written(RunBoth("1 1 1 5 1 2\n1 300").account, false)));
  EXPECT_TRUE(Accepts(JsonCheck("d[\"result\"] == 12 and d[\"textbook_max_flow\"] == 10 and "
                                "f is None and d[\"passes\"][0][\"count\"] == 4 and "
                                "d[\"flows\"][3][\"flow\"] == 12"),
                      Written(RunBoth("1 2 1 3 10 2 2 3 0 1 4").account, false)));
}
#else
TEST(ExplainTest, ToolsAndTheBuiltProgram) {
  GTEST_SKIP() << "Graphviz, python3 and the built velk-explain are started through a POSIX "
                  "shell, which Windows does not have";
}
#endif

} // namespace

// The command line in this process, on the given system.
struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

CommandRun RunCommand(const std::vector<std::string>& arguments, const platform::System& files) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = explain::Command(arguments, {out, err, true, 80, files});
  return {status, out.str(), err.str()};
}

// Memory that runs out in the middle of an account ends velk-explain with a message and a
// status of its own.
TEST(ExplainCommandTest, MemoryRunningOutHasItsOwnStatus) {
  static const platform::SystemCalls exhausted = {
      [](void*, int, const char*, platform::Opening, const int*) { return 3; },
      [](void*, int, void*, std::size_t, const int*) -> ssize_t { throw std::bad_alloc(); },
      [](void*, int, const void*, std::size_t count, const int*) {
        return static_cast<ssize_t>(count);
      },
      [](void*, int) { return 0; },
      [](void*, int, const int*) { return 0; },
      platform::ErrnoNumber,
  };
  const CommandRun run =
      RunCommand({"velk.in", "other.in"}, {&exhausted, nullptr, platform::CurrentFolder, nullptr});
  EXPECT_EQ(run.status, explain::status::OutOfMemory);
  EXPECT_EQ(run.err, "velk-explain: velk.in: out of memory\n");
}

// The user's interrupt stops the run it cuts short, whose account is written (of 255), and
// no further file is explained.
TEST(ExplainCommandTest, TheInterruptLeavesTheFilesAfterItUnexplained) {
  fake::Installed fake;
  fake.system.files["a.in"] = "1 1 1 5 1 2 1 3";
  fake.system.files["b.in"] = "1 1 1 5 1 2 1 3";
  EXPECT_EQ(RunCommand({"a.in", "b.in"}, fake.system.Platform()).status, explain::status::Written);
  fake.system.stop = 1;
  const CommandRun both = RunCommand({"a.in", "b.in", "a.in"}, fake.system.Platform());
  EXPECT_EQ(both.status, explain::status::Interrupted);
  EXPECT_EQ(both.out.rfind("velk-explain: a.in: ", 0), 0U) << both.out;
  EXPECT_NE(both.out.find("status 255"), std::string::npos) << both.out;
  EXPECT_EQ(both.out.find("b.in"), std::string::npos) << both.out;
  EXPECT_EQ(both.err, "velk-explain: interrupted: 2 files left unexplained\n");
  const CommandRun last = RunCommand({"a.in"}, fake.system.Platform());
  EXPECT_EQ(last.status, explain::status::Written) << "nothing was left unexplained";
}

// The words of a command line that takes the option and is understood.
std::vector<std::string> WordsWith(const explain::OptionHelp& option, const char* form) {
  switch (option.name) {
  case explain::OptionName::Pass:
    return {"--dot", form, "1", "a.in"};
  case explain::OptionName::End:
    return {form, "a.in"};
  case explain::OptionName::Full:
  case explain::OptionName::Json:
  case explain::OptionName::Dot:
  case explain::OptionName::Html:
  case explain::OptionName::Summary:
  case explain::OptionName::Help:
  case explain::OptionName::Version:
    break;
  }
  return {form, "a.in"};
}

// Each form of each option is what the command line takes, and --help names it with its
// text: an option that the command line takes is in the list, and the list is the help.
TEST(ExplainCommandTest, HelpNamesEveryOptionThatTheCommandLineTakes) {
  fake::Installed fake;
  fake.system.files["a.in"] = "1 1 1 5 1 2 1 3";
  const CommandRun help = RunCommand({"--help"}, fake.system.Platform());
  ASSERT_EQ(help.status, explain::status::Written);
  const std::size_t section = help.out.find("\nOptions:\n");
  ASSERT_NE(section, std::string::npos) << help.out;
  const std::string options =
      help.out.substr(section, help.out.find("\nExit status:\n", section) - section);
  std::set<std::string> forms;
  for (const explain::OptionHelp& option : explain::OptionList) {
    ASSERT_NE(option.text, nullptr);
    EXPECT_NE(std::string(option.text), "");
    EXPECT_NE(help.out.find(std::string(option.text) + "\n"), std::string::npos)
        << option.text << " missing from\n"
        << help.out;
    for (const char* form : {option.shortForm, option.longForm}) {
      if (form == nullptr) {
        continue;
      }
      EXPECT_TRUE(forms.insert(form).second) << form << " twice";
      const std::string shown = std::string(" ") + form +
                                (option.value != nullptr ? std::string(" ") + option.value : "");
      // The form as a word of its line, followed by a blank or by ", " and the long form.
      bool found = false;
      for (std::size_t at = 0; !found && (at = options.find(shown, at)) != std::string::npos;
           at += shown.size()) {
        const char next = options[at + shown.size()];
        found = next == ' ' || next == ',';
      }
      EXPECT_TRUE(found) << shown << " missing from\n" << options;
      const CommandRun run = RunCommand(WordsWith(option, form), fake.system.Platform());
      EXPECT_EQ(run.status, explain::status::Written) << form << ": " << run.err;
    }
  }
  EXPECT_EQ(forms.size(), 10U) << "--full --json --dot --html --pass --summary -h --help...";
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80U) << line;
  }
  EXPECT_EQ(RunCommand({"--frobnicate"}, fake.system.Platform()).status, explain::status::Usage);
}

// A name is shown with its control bytes escaped, as the Meaning line escapes a text; the
// characters of UTF-8 stay as they are.
TEST(ExplainCommandTest, NamesAreShownWithTheirControlBytesEscaped) {
  const struct {
    std::string name;
    std::string shown;
  } rows[] = {
      {"a\x1B[31mb\x01"
       "c",
       "a\\x1B[31mb\\x01c"},
      {"tab\tand\nline\x7F", "tab\\x09and\\x0Aline\\x7F"},
      {"C:\\back\\slash", "C:\\back\\slash"}, // a separator of Windows' paths
      {"caf\xC3\xA9 \xE2\x82\xAC"
       ".in",
       "caf\xC3\xA9 \xE2\x82\xAC"
       ".in"},
      {"c1 \xC2\x9B"
       "2J",
       "c1 \\xC2\\x9B"
       "2J"},                                                 // a control of UTF-8
      {"bad \xFF\xC3 \xE2\x82", "bad \\xFF\\xC3 \\xE2\\x82"}, // no UTF-8 at all
      {"long \xC0\xAF", "long \\xC0\\xAF"},                   // an overlong /
  };
  fake::Installed fake;
  for (const auto& row : rows) {
    EXPECT_EQ(explain::ShownName(row.name), row.shown) << row.shown;
    const CommandRun run = RunCommand({row.name}, fake.system.Platform());
    EXPECT_EQ(run.out.rfind("velk-explain: " + row.shown + ": ", 0), 0U) << run.out;
  }
  const CommandRun option = RunCommand({"--\x1B[2J"}, fake.system.Platform());
  EXPECT_EQ(option.status, explain::status::Usage);
  EXPECT_NE(option.err.find("--\\x1B[2J"), std::string::npos) << option.err;
}

#ifndef _WIN32
// The built program, in a fresh folder.
class ExplainProgramTest : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/velk-explain-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the command in the folder, its standard output sent as redirect says (to the file
  // "output" when it is empty); what the file holds then, and the exit status.
  std::pair<std::string, int> Run(const std::string& arguments,
                                  const std::string& redirect = "") const {
    const fs::path output = dir / "output";
    const std::string command =
        "cd '" + dir.string() + "' && " VELK_EXPLAIN_PROGRAM " " + arguments + " " +
        (redirect.empty() ? "> '" + output.string() + "'" : redirect) + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::string text = ReadFile(output);
    fs::remove(output);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }

  fs::path dir;
};

TEST_F(ExplainProgramTest, ReadsVelkInByDefaultAndWritesNoResultFile) {
  std::ofstream(dir / "velk.in") << "1 2 1 3 10 2 2 3 0 1 4\n";
  const auto [text, status] = Run("");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text.find("velk-explain: velk.in:"), 0U) << text;
  EXPECT_NE(text.find("\nResult      12 "), std::string::npos) << text;
  EXPECT_NE(text.find("\nTextbook    10 "), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(dir / "velk.out"));
}

TEST_F(ExplainProgramTest, ReadsStandardInputAndPathsOfAnyLength) {
  const fs::path deep = dir / std::string(90, 'd');
  fs::create_directory(deep);
  std::ofstream(deep / "network.in") << "1 1 1 5 1 2 1 3";
  const auto [json, status] = Run("--json - < '" + (deep / "network.in").string() + "'");
  EXPECT_EQ(status, 0);
  EXPECT_NE(json.find("\n \"result\": 5,"), std::string::npos) << json;
  const auto [text, longStatus] = Run("'" + (deep / "network.in").string() + "'");
  EXPECT_EQ(longStatus, 0);
  EXPECT_NE(text.find("\nResult      5 "), std::string::npos) << text;
}

// 1 whenever the account or the help could not be written, a closed standard output
// included; 2 for a command line that is not understood; 0 for an account written, whatever
// its run ended with.
TEST_F(ExplainProgramTest, ExitStatusOfEveryEnd) {
  std::ofstream(dir / "velk.in") << "1 1 1 5 1 2 1 3";
  const struct {
    std::string arguments;
    std::string redirect;
    int status;
  } rows[] = {
      {"", "", 0},
      {"missing.in", "", 0}, // the account of failure 2
      {"velk.in missing.in velk.in", "", 0},
      {"", ">&-", 1},
      {"velk.in", ">/dev/full", 1},
      {"--summary velk.in", ">&-", 1},
      {"--help", ">&-", 1},
      {"--help", ">/dev/full", 1},
      {"--version", ">/dev/full", 1},
      {"--frobnicate", "", 2},
      {"--json --dot", "", 2},
      {"--json --summary", "", 2},
      {"--json velk.in velk.in", "", 2},
      {"--dot velk.in velk.in", "", 2},
      {"--frobnicate", ">&-", 2}, // the command line first
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Run(row.arguments, row.redirect).second, row.status)
        << row.arguments << " " << row.redirect;
  }
}

TEST_F(ExplainProgramTest, HelpInFullAndTheVersion) {
  const auto [help, status] = Run("--help");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(help.rfind("usage: velk-explain", 0), 0U) << help;
  for (const char* option : {"--full", "--json", "--dot", "--html", "--pass N", "--summary",
                             "--help", "--version", "\n  --  ", "Exit status"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option << " missing from\n" << help;
  }
  EXPECT_EQ(Run("--version"),
            std::make_pair(std::string("velk-explain (velk) " VELK_VERSION "\n"), 0));
}

// What the bash completion of velk-explain offers, in the folder, for the words after its
// name, the last being the one completed; the status of the script that asks it.
std::pair<std::set<std::string>, int> Completions(const fs::path& folder,
                                                  const std::vector<std::string>& words) {
  std::string command = "cd '" + folder.string() +
                        "' && bash --norc --noprofile '" VELK_COMPLETE "' '" VELK_EXPLAIN_COMPLETION
                        "' velk-explain";
  for (const std::string& word : words) {
    command += " '" + word + "'";
  }
  std::set<std::string> offered;
  FILE* output = popen((command + " 2>/dev/null").c_str(), "r");
  if (output == nullptr) {
    return {offered, -1};
  }
  std::string text;
  char bytes[4096];
  for (std::size_t got = 0; (got = fread(bytes, 1, sizeof bytes, output)) > 0;) {
    text.append(bytes, got);
  }
  const int status = pclose(output);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    offered.insert(line);
  }
  return {offered, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Every option that --help lists where a word starts with -, and the names of files and
// folders elsewhere, nothing after --pass: a new option in the help is completed as well.
TEST_F(ExplainProgramTest, BashCompletionOffersOptionsFilesAndFolders) {
  if (std::system("command -v bash >/dev/null") != 0) {
    GTEST_SKIP() << "bash is not installed";
  }
  std::set<std::string> options;
  // The option lines of the help: "  -h, --help   this help", "  --pass N     with...".
  std::istringstream help(Run("--help").first);
  for (std::string line; std::getline(help, line);) {
    for (std::size_t at = 2; line.rfind("  -", 0) == 0 && at < line.size() && line[at] == '-';) {
      const std::size_t end = std::min(line.find(' ', at), line.find(',', at));
      options.insert(line.substr(at, end - at));
      at = line.compare(end, 2, ", ") == 0 ? end + 2 : line.size();
    }
  }
  ASSERT_GE(options.size(), 10U) << "--full --json --dot --html --pass --summary -h --help...";
  fs::create_directories(dir / "runs a");
  fs::create_directories(dir / "-dash");
  std::ofstream(dir / "runs.in") << "1 1 1 5 1 2 1 3";
  using Offer = std::set<std::string>;
  const struct {
    std::vector<std::string> words;
    Offer offered;
  } rows[] = {
      {{"-"}, options},
      {{"--su"}, {"--summary"}},
      {{"--ver"}, {"--version"}},
      {{"--x"}, {}},
      {{"ru"}, {"runs a", "runs.in"}},
      {{"--json", "runs."}, {"runs.in"}},
      {{"--dot", "--pass", ""}, {}},
      {{"--", "-"}, {"-dash"}},
  };
  for (const auto& row : rows) {
    const auto [offered, status] = Completions(dir, row.words);
    ASSERT_EQ(status, 0) << "the completion script could not be run";
    EXPECT_EQ(offered, row.offered) << "velk-explain " << row.words.back();
  }
}

// The manual page lists the statuses velk-explain ends with, each once, in order.
TEST(ExplainCommandTest, TheManualListsEveryExitStatus) {
  const std::string manual = ReadFile(VELK_EXPLAIN_MAN_SOURCE);
  const std::size_t section = manual.find(".SH EXIT STATUS\n");
  ASSERT_NE(section, std::string::npos);
  std::istringstream lines(manual.substr(section, manual.find("\n.SH", section + 1) - section));
  std::vector<int> listed;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".B ", 0) == 0 && line.size() > 3 && std::isdigit(line[3]) != 0) {
      listed.push_back(std::stoi(line.substr(3)));
    }
  }
  std::vector<int> statuses;
  for (const explain::status::Meaning& meaning : explain::status::meanings) {
    statuses.push_back(meaning.status);
  }
  EXPECT_EQ(listed, statuses);
}

// A folder is its velk.in, as velk started in it reads it; -- ends the options; several
// files give one account each, in their order, each under a header line naming its file.
TEST_F(ExplainProgramTest, FoldersAndSeveralFiles) {
  fs::create_directory(dir / "chain");
  fs::copy_file(fs::path(VELK_EXAMPLES) / "chain" / "velk.in", dir / "chain" / "velk.in");
  fs::create_directory(dir / "empty folder");
  std::ofstream(dir / "--full") << "1 2 1 3 10 2 2 3 0 1 4";
  const auto [text, status] = Run("chain 'empty folder/' -- --full");
  EXPECT_EQ(status, 0);
  const std::size_t chain = text.find("velk-explain: chain/velk.in: ");
  const std::size_t empty = text.find("\n\nvelk-explain: empty folder/velk.in: ");
  const std::size_t full = text.find("\n\nvelk-explain: --full: ");
  EXPECT_EQ(chain, 0U) << text;
  ASSERT_NE(empty, std::string::npos) << text;
  ASSERT_NE(full, std::string::npos) << text;
  EXPECT_LT(empty, full);
  EXPECT_NE(text.find("\nResult      5 ", chain), std::string::npos) << text;
  EXPECT_NE(text.find("Runtime error 002 at 0000:0003.", empty), std::string::npos) << text;
  EXPECT_NE(text.find("\nResult      12 ", full), std::string::npos) << text;
  EXPECT_EQ(text.find("\nResult", empty), text.find("\nResult      12 ", full)) << text;
}

// One line for each file: the result, the textbook flow and the passes, or the failure.
TEST_F(ExplainProgramTest, OneSummaryLineForEachFile) {
  const std::string examples = VELK_EXAMPLES;
  const auto [text, status] =
      Run("--summary " + examples + "/dead-end " + examples + "/flow-59999/velk.in missing.in");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "  result  textbook    passes  failure  file\n"
                  "      12        10         5        -  " +
                      examples + "/dead-end/velk.in\n" + "   59999     30000         3        -  " +
                      examples +
                      "/flow-59999/velk.in\n"
                      "       -         -         -        2  missing.in\n");
}

// Bytes the process has read so far, from the system's own count; -1 once it is gone.
long long BytesReadBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") {
      return value;
    }
  }
  return -1;
}

// An endless input of separators is read as velk reads it, until the user's interrupt, in
// memory that does not grow: under an address-space limit of 200000 KiB it reads more than
// the limit could hold, then writes the account of 255. Keeping the bytes read, it would die
// of the limit long before.
TEST_F(ExplainProgramTest, ReadsAnEndlessInputInBoundedMemoryUntilInterrupted) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
#endif
  if (VELK_EMULATED) {
    GTEST_SKIP() << "an emulator needs more address space of its own than the limit leaves; "
                    "the native build runs this";
  }
  if (BytesReadBy(::getpid()) < 0) {
    GTEST_SKIP() << "/proc/PID/io is not there to follow the reading";
  }
  constexpr rlim_t Limit = 200000 * 1024;
  const std::string output = (dir / "output").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{Limit, Limit};
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::setrlimit(RLIMIT_AS, &limit) != 0 || out < 0 || ::dup2(out, STDOUT_FILENO) < 0) {
      ::_exit(120);
    }
    (void)std::signal(SIGINT, SIG_DFL); // not ignored, whatever the test runner was started as
    // The program's words are a shell's (an emulator may lead them); exec keeps the process.
    ::execl("/bin/sh", "sh", "-c", "exec " VELK_EXPLAIN_PROGRAM " /dev/zero",
            static_cast<char*>(nullptr));
    ::_exit(121);
  }
  // Until it has read twice the limit, or has ended; the interrupt's handler is in place long
  // before: the first read comes after it.
  int status = 0;
  bool ended = false;
  const auto started = std::chrono::steady_clock::now();
  while (!(ended = ::waitpid(child, &status, WNOHANG) == child) &&
         BytesReadBy(child) < static_cast<long long>(2 * Limit) &&
         std::chrono::steady_clock::now() - started < std::chrono::minutes(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) {
    ::kill(child, SIGINT);
  }
  for (int waited = 0; !ended && !(ended = ::waitpid(child, &status, WNOHANG) == child); ++waited) {
    if (waited == 1000) { // 20 s
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "velk-explain did not stop at the interrupt";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string text = ReadFile(output);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << text;
  EXPECT_EQ(WEXITSTATUS(status), 0) << text;
  const std::string header = "velk-explain: /dev/zero: 0 numbers read, ";
  ASSERT_EQ(text.rfind(header, 0), 0U) << text;
  EXPECT_GT(std::stoull(text.substr(header.size())), 2 * Limit) << text;
  EXPECT_NE(text.find("status 255"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMeaning     255: interrupted by the user"), std::string::npos) << text;
}
#endif
