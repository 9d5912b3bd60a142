#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "reader/read_numbers.h"
#include "tests/support/fake_system.h"
#include "tests/support/plain_reader.h"
#include "tests/support/random_texts.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

// The reader of textio/ against the plain byte-by-byte reader of the tests: the same values,
// failure number and bytes consumed after every read, and the same reads asked of the system,
// for random texts in blocks of every size and with a read failing at every place.
namespace {

using namespace std::string_literals;

using plain::DenseText;
using plain::LongRuns;
using plain::RandomText;

class ReadNumberDifferentialTest : public testing::Test {
protected:
  // One ReadNumber at a time; runs of ReadNumbers, by windows, by windows with the place
  // kept for each number, and one by one.
  enum class Way { OneByOne, InRuns, InRunsPlaceKept, InRunsWithoutWindows };

  // Reads the text with both readers, block size and failing read given, and compares them
  // after every number (the bytes consumed within a run only where the place is kept for each
  // number, else at its end): 50 numbers one ReadNumber each, or in runs of ReadNumbers.
  void Compare(const std::string& text, std::size_t blockSize, int failingRead,
               Way way = Way::OneByOne) {
    velk::StartUp(run, fake.system.Platform());
    fake.system.calls.clear();
    fake.system.files["velk.in"] = text;
    fake.system.readLimit = blockSize;
    fake.system.fault = {failingRead == 0 ? 0 : failingRead + 1, EIO}; // the open is call 1
    fake.system.faultFired = false;
    plain::Reader plainReader(
        {text, blockSize, failingRead, platform::ErrorNumber(platform::Operation::Read, EIO)});
    velk::BindName(inputFile, "velk.in");
    velk::OpenExisting(run, inputFile);
    ASSERT_EQ(run.failureCode, 0);
    const std::size_t block = std::min<std::size_t>(blockSize, velk::ReadBlockSize);
    int n = 0;
    int readsBefore = 0;
    const auto reads = [&] {
      int count = 0;
      for (const fake::Call call : fake.system.calls) {
        count += call == fake::Call::Read ? 1 : 0;
      }
      return count;
    };
    const auto where = [&] {
      return testing::PrintToString(text) + " in blocks of " + std::to_string(blockSize) +
             ", read " + std::to_string(failingRead) + " failing, number " + std::to_string(n) +
             " read " + (way == Way::OneByOne ? "alone" : "in a run");
    };
    const auto checkConsumed = [&] {
      const int delivering = reads() - (fake.system.faultFired ? 1 : 0);
      const std::size_t delivered =
          std::min(static_cast<std::size_t>(delivering) * block, text.size());
      const std::size_t consumed = delivered - inputFile.fillCount + inputFile.position;
      EXPECT_EQ(consumed, plainReader.consumed) << where();
    };
    const auto check = [&](std::int32_t value, bool mayHaveFailed, bool placeKept) {
      if (HasFailure()) {
        return;
      }
      const std::int32_t expected = plainReader.ReadNumber();
      EXPECT_EQ(value, expected) << where();
      EXPECT_EQ(run.failureCode, plainReader.failureCode) << where();
      EXPECT_EQ(reads(), plainReader.reads) << where();
      EXPECT_TRUE(mayHaveFailed || (run.failureCode == 0 && reads() == readsBefore)) << where();
      if (placeKept) {
        checkConsumed();
      }
      readsBefore = reads();
      ++n;
    };
    const std::vector<std::int32_t> runs = way == Way::InRunsPlaceKept
                                               ? std::vector<std::int32_t>{50, -1, 0}
                                               : std::vector<std::int32_t>{1, 0, 7, -3, 42};
    for (const std::int32_t length :
         way == Way::OneByOne ? std::vector<std::int32_t>(50, 1) : runs) {
      const auto inRun = [&](std::int32_t value, bool mayHaveFailed) {
        check(value, mayHaveFailed, way == Way::InRunsPlaceKept);
      };
      switch (way) {
      case Way::OneByOne:
        check(velk::ReadNumber(run, inputFile), true, true);
        break;
      case Way::InRuns:
        velk::ReadNumbers(run, inputFile, length, inRun);
        break;
      case Way::InRunsPlaceKept:
        velk::ReadNumbers<velk::PlaceKept::ForEachNumber>(run, inputFile, length, inRun);
        break;
      case Way::InRunsWithoutWindows:
        velk::ReadNumbersOneByOne(run, inputFile, length, inRun);
        break;
      }
      if (!HasFailure()) {
        checkConsumed();
      }
    }
    EXPECT_EQ(n, 50);
  }

  // Compare in every way, runs by windows with each kind of window this processor takes.
  void CompareAll(const std::string& text, std::size_t blockSize, int failingRead) {
    Compare(text, blockSize, failingRead, Way::OneByOne);
    Compare(text, blockSize, failingRead, Way::InRunsWithoutWindows);
    for (const velk::reading::WindowKind kind : windowKinds) {
      velk::reading::windowKind = kind;
      Compare(text, blockSize, failingRead, Way::InRuns);
      Compare(text, blockSize, failingRead, Way::InRunsPlaceKept);
    }
    velk::reading::windowKind = velk::reading::WindowKind::Unknown;
  }

  const std::vector<velk::reading::WindowKind> windowKinds =
      velk::reading::KindOfWindows() == velk::reading::WindowKind::Wide
          ? std::vector{velk::reading::WindowKind::Narrow, velk::reading::WindowKind::Wide}
          : std::vector{velk::reading::WindowKind::Narrow};

  fake::Installed fake;
  velk::Run& run = fake.run;
  velk::TextFile& inputFile = run.inputFile;
};

TEST_F(ReadNumberDifferentialTest, RandomTextsInBlocksOfEverySize) {
  std::mt19937 random(2026);
  for (int round = 0; round < 1000; ++round) {
    const std::string text = RandomText(random);
    for (std::size_t blockSize = 1; blockSize <= text.size() + 1; ++blockSize) {
      CompareAll(text, blockSize, 0);
      if (HasFailure()) {
        return;
      }
    }
    CompareAll(text, velk::ReadBlockSize, 0);
  }
}

TEST_F(ReadNumberDifferentialTest, AReadFailingAtEveryPlace) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const std::string text = RandomText(random);
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
      const int reads = static_cast<int>(text.size() / blockSize) + 2;
      for (int failing = 1; failing <= reads; ++failing) {
        CompareAll(text, blockSize, failing);
        if (HasFailure()) {
          return;
        }
      }
    }
  }
}

// A number on each side of every block border of a long file, and the common case in the
// middle of full blocks.
TEST_F(ReadNumberDifferentialTest, LongFilesAcrossFullBlocks) {
  std::mt19937 random(7);
  std::string text;
  while (text.size() < 3 * velk::ReadBlockSize) {
    text += RandomText(random);
    text.erase(std::remove(text.begin(), text.end(), '\x1A'), text.end());
  }
  velk::StartUp(run, fake.system.Platform());
  for (const std::size_t blockSize : {std::size_t{velk::ReadBlockSize}, std::size_t{4093}}) {
    fake.system.calls.clear();
    fake.system.files["velk.in"] = text;
    fake.system.readLimit = blockSize;
    plain::Reader plainReader({text, blockSize});
    velk::BindName(inputFile, "velk.in");
    velk::OpenExisting(run, inputFile);
    for (int n = 0; run.failureCode == 0 && plainReader.consumed < text.size(); ++n) {
      const std::int32_t expected = plainReader.ReadNumber();
      ASSERT_EQ(velk::ReadNumber(run, inputFile), expected) << "number " << n;
      ASSERT_EQ(run.failureCode, plainReader.failureCode) << "number " << n;
      if (run.failureCode != 0) { // an invalid text: go on behind it
        run.failureCode = 0;
        plainReader.failureCode = 0;
      }
    }
  }
}

// Runs of long texts over several blocks, their pieces cut by a block's end at every place:
// read one number at a time, in runs by windows of each kind and in runs one by one, every
// value and failure as the plain reader's and the bytes consumed the same after each run; a
// failure is cleared on both sides so that the reading goes on behind it.
TEST_F(ReadNumberDifferentialTest, RunsOfLongTextsAcrossBlocks) {
  std::mt19937 random(32);
  const std::string text = LongRuns(random, 3 * velk::ReadBlockSize);
  velk::StartUp(run, fake.system.Platform());
  for (const std::size_t blockSize : {std::size_t{velk::ReadBlockSize}, std::size_t{4093}}) {
    for (const Way way :
         {Way::OneByOne, Way::InRuns, Way::InRunsPlaceKept, Way::InRunsWithoutWindows}) {
      for (const velk::reading::WindowKind kind : windowKinds) {
        velk::reading::windowKind = kind;
        fake.system.calls.clear();
        fake.system.files["velk.in"] = text;
        fake.system.readLimit = blockSize;
        plain::Reader plainReader({text, blockSize});
        velk::BindName(inputFile, "velk.in");
        velk::OpenExisting(run, inputFile);
        int n = 0;
        const auto where = [&] {
          return "block " + std::to_string(blockSize) + ", way " +
                 std::to_string(static_cast<int>(way)) + ", number " + std::to_string(n);
        };
        const auto check = [&](std::int32_t value, bool) {
          if (!HasFailure()) {
            EXPECT_EQ(value, plainReader.ReadNumber()) << where();
            EXPECT_EQ(run.failureCode, plainReader.failureCode) << where();
          }
          ++n;
        };
        while (!HasFailure() && plainReader.consumed < text.size()) {
          const std::int32_t length = 1 + static_cast<std::int32_t>(random() % 100);
          if (way == Way::OneByOne) {
            check(velk::ReadNumber(run, inputFile), true);
          } else if (way == Way::InRuns) {
            velk::ReadNumbers(run, inputFile, length, check);
          } else if (way == Way::InRunsPlaceKept) {
            velk::ReadNumbers<velk::PlaceKept::ForEachNumber>(run, inputFile, length, check);
          } else {
            velk::ReadNumbersOneByOne(run, inputFile, length, check);
          }
          const std::size_t delivered =
              std::min(static_cast<std::size_t>(plainReader.reads) * blockSize, text.size());
          ASSERT_EQ(delivered - inputFile.fillCount + inputFile.position, plainReader.consumed)
              << where();
          run.failureCode = 0;
          plainReader.failureCode = 0;
        }
        if (way == Way::OneByOne || way == Way::InRunsWithoutWindows) {
          break; // one kind is enough where no window is taken
        }
      }
    }
  }
  velk::reading::windowKind = velk::reading::WindowKind::Unknown;
}

// Runs of short texts with a window's borders at every place: each text begins and ends at
// every byte of a window in turn, and at every place before the end of a block.
TEST_F(ReadNumberDifferentialTest, RunsOfShortTextsWithWindowBordersEverywhere) {
  std::mt19937 random(64);
  for (int round = 0; round < 40; ++round) {
    const std::string dense = DenseText(random, 60);
    for (std::size_t lead = 0; lead <= velk::reading::WindowSize; ++lead) {
      const std::string text = std::string(lead, ' ') + dense;
      for (const std::size_t blockSize : {std::size_t{velk::ReadBlockSize}, std::size_t{100},
                                          static_cast<std::size_t>(64 + round), std::size_t{17}}) {
        CompareAll(text, blockSize, 0);
        if (HasFailure()) {
          return;
        }
      }
    }
  }
}

// The window found 16 bytes at a time, and 32 where this processor has AVX2, is the one found
// byte by byte, and each text it takes has the value that the rules give it, alone, decimal
// side by side with another (with AVX2 in both ways), and, with AVX2, side by side with three
// others of either base.
TEST(NumberWindowTest, TakesTheTextsThatTheRulesReadAlike) {
  if (!velk::reading::HasWindows) {
    GTEST_SKIP() << "this build reads no numbers by windows: they need SSE2 and a little-endian "
                    "processor";
  }
  std::mt19937 random(16);
#if defined(__x86_64__) && defined(__GNUC__)
  const bool wide = velk::reading::KindOfWindows() == velk::reading::WindowKind::Wide;
#endif
  // The first 16 are text bytes; then every kind of byte at the borders of the classes.
  static const std::string bytes =
      "0123456789$abcdeABCDEFfgG+- \t\r\n\x1A\x19\x1B\x20\x21/:@`\x80\xB0\xE1\xC1\xFF\x00"s;
  for (int round = 0; round < 200000; ++round) {
    std::uint8_t window[velk::reading::WindowSize + 8] = {};
    const bool dense = round % 2 == 0;
    for (std::uint8_t& byte : window) {
      byte = static_cast<std::uint8_t>(dense && random() % 4 == 0 ? ' '
                                       : dense                    ? bytes[random() % 16]
                                                                  : bytes[random() % bytes.size()]);
    }
    const velk::reading::Window found = velk::reading::FindWindow(window);
    const velk::reading::Window expected = velk::reading::FindWindowByBytes(window);
    const std::string shown = testing::PrintToString(
        std::string(reinterpret_cast<const char*>(window), velk::reading::WindowSize));
    ASSERT_EQ(found.starts, expected.starts) << shown;
    ASSERT_EQ(found.ends, expected.ends) << shown;
    ASSERT_EQ(found.dollars, expected.dollars) << shown;
    ASSERT_EQ(found.stop, expected.stop) << shown;
    ASSERT_EQ(found.texts, expected.texts) << shown;
#if defined(__x86_64__) && defined(__GNUC__)
    if (wide) {
      const velk::reading::Window wideFound = velk::reading::avx2::FindWideWindow(window);
      ASSERT_EQ(wideFound.starts, expected.starts) << shown;
      ASSERT_EQ(wideFound.ends, expected.ends) << shown;
      ASSERT_EQ(wideFound.dollars, expected.dollars) << shown;
      ASSERT_EQ(wideFound.stop, expected.stop) << shown;
      ASSERT_EQ(wideFound.texts, expected.texts) << shown;
    }
#endif
    std::uint64_t starts = found.starts;
    std::uint64_t ends = found.ends;
    struct {
      std::uint64_t lane;
      std::int32_t value;
    } lastDecimal = {0x3700000000000000U, 7}; // the text 7
    for (std::uint32_t t = 0; t < found.texts; ++t) {
      const std::uint32_t start = velk::reading::LowestBit(starts);
      const std::uint32_t end = velk::reading::LowestBit(ends);
      starts &= starts - 1;
      ends &= ends - 1;
      ASSERT_LT(end, found.stop) << shown;
      ASSERT_TRUE(velk::reading::IsSeparator(window[end + 1])) << shown;
      const std::string text(reinterpret_cast<const char*>(window) + start, end - start + 1);
      std::int32_t value = 0;
      ASSERT_TRUE(plain::Convert(text, value)) << shown << " " << text;
      const auto hexadecimal = static_cast<std::uint32_t>(found.dollars >> start & 1);
      ASSERT_EQ(hexadecimal, text[0] == '$' ? 1U : 0U) << shown;
      ASSERT_EQ(velk::reading::ConvertWindowText<true>(window, start, end, hexadecimal), value)
          << shown << " " << text;
      if (hexadecimal == 0) {
        ASSERT_EQ(velk::reading::ConvertWindowText<false>(window, start, end, 0), value)
            << shown << " " << text;
        // Side by side with the decimal text before it; only a build of windows has the
        // conversion of two.
        const std::uint64_t lane = velk::reading::TextLane(window, start, end);
#if defined(__SSE2__)
        const velk::reading::TwoValues both =
            velk::reading::ConvertDecimalLanes(lastDecimal.lane, lane);
        ASSERT_EQ(both.first, lastDecimal.value) << shown << " " << text;
        ASSERT_EQ(both.second, value) << shown << " " << text;
#endif
        lastDecimal = {lane, value};
      }
    }
    // What the window leaves: a text cut by the window's end, or one at the stop.
    const std::uint32_t cut =
        starts == 0 ? velk::reading::WindowSize : velk::reading::LowestBit(starts);
    ASSERT_EQ(starts & (starts - 1), 0U) << shown;
    ASSERT_TRUE(cut == velk::reading::WindowSize || cut < found.stop) << shown;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Whether any value of a group's lanes, those beyond its texts included, lies above limit.
template <std::size_t lanes> bool Above(const std::int32_t (&value)[lanes], std::int32_t limit) {
  return std::any_of(value, value + lanes, [limit](std::int32_t v) { return v > limit; });
}

// EndLanes, stored in lanes.
[[gnu::target("avx2")]] void StoreEndLanes(const std::uint8_t* window,
                                           const std::uint32_t (&end)[4],
                                           std::uint64_t (&lanes)[4]) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), // NOLINT
                      velk::reading::avx2::EndLanes<8>(window, end));
}

// Four lanes loaded by their texts' ends, with text bytes before the window and a separator
// right before it (as a window starts), are the lanes loaded by their starts, and convert to
// the values that the rules give their texts, decimal ones without the letters' way too.
TEST(NumberWindowTest, LanesTakenByTheirEndsAreTheLanesTakenByTheirStarts) {
  if (velk::reading::KindOfWindows() != velk::reading::WindowKind::Wide) {
    GTEST_SKIP() << "this processor has no AVX2";
  }
  std::mt19937 random(8);
  static const std::string bytes = "0123456789$abcdeABCDEF \t\r\n\x00\x19\x1B\x20"s;
  for (int round = 0; round < 100000; ++round) {
    std::uint8_t block[8 + velk::reading::WindowSize + 8] = {};
    for (std::uint8_t& byte : block) {
      byte = static_cast<std::uint8_t>(bytes[random() % (random() % 3 == 0 ? bytes.size() : 16)]);
      if (round % 2 == 1 && random() % 3 == 0) { // long runs of leading zeros too
        byte = '0';
      }
    }
    block[7] = static_cast<std::uint8_t>(bytes[22 + random() % 8]); // one of the separators
    const std::uint8_t* const window = block + 8;
    const velk::reading::Window found = velk::reading::FindWindowByBytes(window);
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> ends;
    for (std::uint64_t s = found.starts, e = found.ends; e != 0; s &= s - 1, e &= e - 1) {
      starts.push_back(velk::reading::LowestBit(s));
      ends.push_back(velk::reading::LowestBit(e));
    }
    const std::string shown =
        testing::PrintToString(std::string(reinterpret_cast<const char*>(block), sizeof block));
    // Where every text has four bytes at most, eight at a time in lanes of four bytes.
    for (std::size_t first = 0; found.fives == 0 && first < ends.size(); first += 8) {
      std::uint32_t end[8] = {};
      for (std::size_t i = 0; i < 8; ++i) {
        end[i] = ends[std::min(first + i, ends.size() - 1)];
      }
      const velk::reading::avx2::Values<8> any =
          velk::reading::avx2::ConvertTextsByEnds<true, 202>(window, end);
      const velk::reading::avx2::Values<8> decimal =
          velk::reading::avx2::ConvertTextsByEnds<false, 99>(window, end);
      for (std::size_t i = 0; i < 8 && first + i < ends.size(); ++i) {
        const std::size_t t = first + i;
        const std::string number(reinterpret_cast<const char*>(window) + starts[t],
                                 ends[t] - starts[t] + 1);
        std::int32_t value = 0;
        // Its last four bytes hold the value: any before them are leading zeros.
        const std::string lead =
            number.substr(0, number.size() - std::min<std::size_t>(4, number.size()));
        ASSERT_EQ(lead.find_first_not_of('0'), std::string::npos) << shown << " " << number;
        ASSERT_TRUE(plain::Convert(number, value)) << shown << " " << number;
        ASSERT_EQ(any.value[i], value) << shown << " " << number;
        if (number[0] != '$') {
          ASSERT_EQ(decimal.value[i], value) << shown << " " << number;
        }
      }
      ASSERT_EQ(any.above != 0, Above(any.value, 202)) << shown;
      ASSERT_EQ(decimal.above != 0, Above(decimal.value, 99)) << shown;
    }
    for (std::size_t first = 0; first < ends.size(); first += 4) {
      std::uint32_t end[4] = {};
      std::size_t text[4] = {};
      for (std::size_t i = 0; i < 4; ++i) {
        text[i] = std::min(first + i, ends.size() - 1);
        end[i] = ends[text[i]];
      }
      std::uint64_t lanes[4] = {};
      StoreEndLanes(window, end, lanes);
      const velk::reading::avx2::Values<4> any =
          velk::reading::avx2::ConvertTextsByEnds<true, 202>(window, end);
      const velk::reading::avx2::Values<4> decimal =
          velk::reading::avx2::ConvertTextsByEnds<false, 99>(window, end);
      for (std::size_t i = 0; i < 4 && first + i < ends.size(); ++i) { // the rest repeat one
        const std::size_t t = text[i];
        ASSERT_EQ(lanes[i], velk::reading::TextLane(window, starts[t], ends[t]))
            << shown << " text " << t;
        const std::string number(reinterpret_cast<const char*>(window) + starts[t],
                                 ends[t] - starts[t] + 1);
        std::int32_t value = 0;
        ASSERT_TRUE(plain::Convert(number, value)) << shown << " " << number;
        ASSERT_EQ(any.value[i], value) << shown << " " << number;
        if (number[0] != '$') {
          ASSERT_EQ(decimal.value[i], value) << shown << " " << number;
        }
      }
      ASSERT_EQ(any.above != 0, Above(any.value, 202)) << shown;
      ASSERT_EQ(decimal.above != 0, Above(decimal.value, 99)) << shown;
    }
  }
}
#endif

} // namespace
