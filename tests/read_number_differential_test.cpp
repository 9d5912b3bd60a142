#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fake_system.h"
#include "tests/support/plain_reader.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

// The reader of textio/ against the plain byte-by-byte reader of the tests: the same values,
// failure number and bytes consumed after every read, and the same reads asked of the system,
// for random texts in blocks of every size and with a read failing at every place.
namespace {

using velk::inputFile;

// Texts at every border of the reader's common case and of the rules.
std::string RandomText(std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto digits = [&](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      text += static_cast<char>('0' + pick(10));
    }
    return text;
  };
  static const std::vector<std::string> fixed = {"2147483647",
                                                 "2147483648",
                                                 "-2147483648",
                                                 "-2147483649",
                                                 "4294967295",
                                                 "$FFFFFFFF",
                                                 "$100000000",
                                                 "$1g",
                                                 "$G",
                                                 "$fG0",
                                                 "$@",
                                                 "$`",
                                                 "$/",
                                                 "$:",
                                                 "$f\x80",
                                                 "$\xC1",
                                                 "-$80000000",
                                                 "$000000000abcdef0",
                                                 "+",
                                                 "-",
                                                 "$",
                                                 "-$",
                                                 "+-5",
                                                 "--5",
                                                 "12abc",
                                                 "5$",
                                                 "0x10",
                                                 "1e3",
                                                 "3.0",
                                                 "\x7F",
                                                 "\x80"
                                                 "1",
                                                 "1\xFF",
                                                 "9/",
                                                 "0:",
                                                 "\xEF\xBB\xBF"
                                                 "7"};
  static const std::string separators = {' ',    '\t',   '\r',   '\n', '\0', '\x01',
                                         '\x1F', '\x19', '\x1B', ' ',  ' '};
  std::string text;
  const std::size_t numbers = 1 + pick(40);
  for (std::size_t n = 0; n < numbers; ++n) {
    const std::size_t gap = pick(8) == 0 ? pick(5) : 1;
    for (std::size_t i = 0; i < (n == 0 ? pick(3) : std::max<std::size_t>(gap, 1)); ++i) {
      text += separators[pick(separators.size())];
    }
    switch (pick(12)) {
    case 0:
    case 1:
    case 2:
    case 3:
      text += digits(1 + pick(8)); // the common case
      break;
    case 4:
      text += digits(9 + pick(4));
      break;
    case 5:
      text += std::string(pick(40), '0') + digits(1 + pick(3)); // 32 characters and beyond
      break;
    case 6:
      text += (pick(2) == 0 ? "-" : "+") + digits(1 + pick(10));
      break;
    case 7: {
      static const char hex[] = "0123456789abcdefABCDEF";
      text += pick(2) == 0 ? "$" : "-$";
      for (std::size_t i = 1 + pick(10); i > 0; --i) {
        text += hex[pick(sizeof hex - 1)];
      }
      if (pick(3) == 0) {
        text += static_cast<char>(0x21 + pick(0xDF)); // a digit run cut
      }
      break;
    }
    case 8:
      text += fixed[pick(fixed.size())];
      break;
    case 9:
      text += digits(1 + pick(8)) + static_cast<char>(0x21 + pick(0xDF)); // a digit run cut
      break;
    case 10:
      text += std::string(1 + pick(33), '1' + static_cast<char>(pick(9)));
      break;
    default:
      if (pick(6) == 0) {
        text += '\x1A'; // ends the input for good
      }
      text += digits(1 + pick(8));
    }
  }
  if (pick(3) == 0) {
    text += ' ';
  }
  return text;
}

class ReadNumberDifferentialTest : public testing::Test {
protected:
  enum class Way { OneByOne, InRuns };

  // Reads the text with both readers, block size and failing read given, and compares them
  // after every number: 50 numbers one ReadNumber each, or in runs of ReadNumbers.
  void Compare(const std::string& text, std::size_t blockSize, int failingRead,
               Way way = Way::OneByOne) {
    velk::StartUp();
    fake.system.calls.clear();
    fake.system.files["velk.in"] = text;
    fake.system.readLimit = blockSize;
    fake.system.fault = {failingRead == 0 ? 0 : failingRead + 1, EIO}; // the open is call 1
    fake.system.faultFired = false;
    plain::Reader plainReader(
        {text, blockSize, failingRead, platform::ErrorNumber(platform::Operation::Read, EIO)});
    velk::BindName(inputFile, "velk.in");
    velk::OpenExisting(inputFile);
    ASSERT_EQ(velk::failureCode, 0);
    const std::size_t block = std::min<std::size_t>(blockSize, velk::ReadBlockSize);
    int n = 0;
    const auto check = [&](std::int32_t value) {
      if (HasFailure()) {
        return;
      }
      const std::int32_t expected = plainReader.ReadNumber();
      int reads = 0;
      for (const fake::Call call : fake.system.calls) {
        reads += call == fake::Call::Read ? 1 : 0;
      }
      const int delivering = reads - (fake.system.faultFired ? 1 : 0);
      const std::size_t delivered =
          std::min(static_cast<std::size_t>(delivering) * block, text.size());
      const std::size_t consumed = delivered - inputFile.fillCount + inputFile.position;
      const auto where = [&] {
        return testing::PrintToString(text) + " in blocks of " + std::to_string(blockSize) +
               ", read " + std::to_string(failingRead) + " failing, number " + std::to_string(n) +
               (way == Way::InRuns ? " of a run" : "");
      };
      EXPECT_EQ(value, expected) << where();
      EXPECT_EQ(velk::failureCode, plainReader.failureCode) << where();
      EXPECT_EQ(consumed, plainReader.consumed) << where();
      EXPECT_EQ(reads, plainReader.reads) << where();
      ++n;
    };
    if (way == Way::OneByOne) {
      for (int count = 0; count < 50; ++count) {
        check(velk::ReadNumber(inputFile));
      }
    } else {
      for (const std::int32_t run : {1, 0, 7, -3, 42}) {
        velk::ReadNumbers(inputFile, run, check);
      }
    }
    EXPECT_EQ(n, 50);
  }

  fake::Installed fake;
};

TEST_F(ReadNumberDifferentialTest, RandomTextsInBlocksOfEverySize) {
  std::mt19937 random(2026);
  for (int round = 0; round < 1000; ++round) {
    const std::string text = RandomText(random);
    for (std::size_t blockSize = 1; blockSize <= text.size() + 1; ++blockSize) {
      Compare(text, blockSize, 0);
      Compare(text, blockSize, 0, Way::InRuns);
      if (HasFailure()) {
        return;
      }
    }
    Compare(text, velk::ReadBlockSize, 0);
    Compare(text, velk::ReadBlockSize, 0, Way::InRuns);
  }
}

TEST_F(ReadNumberDifferentialTest, AReadFailingAtEveryPlace) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const std::string text = RandomText(random);
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
      const int reads = static_cast<int>(text.size() / blockSize) + 2;
      for (int failing = 1; failing <= reads; ++failing) {
        Compare(text, blockSize, failing);
        Compare(text, blockSize, failing, Way::InRuns);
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
  velk::StartUp();
  for (const std::size_t blockSize : {std::size_t{velk::ReadBlockSize}, std::size_t{4093}}) {
    fake.system.calls.clear();
    fake.system.files["velk.in"] = text;
    fake.system.readLimit = blockSize;
    plain::Reader plainReader({text, blockSize});
    velk::BindName(inputFile, "velk.in");
    velk::OpenExisting(inputFile);
    for (int n = 0; velk::failureCode == 0 && plainReader.consumed < text.size(); ++n) {
      const std::int32_t expected = plainReader.ReadNumber();
      ASSERT_EQ(velk::ReadNumber(inputFile), expected) << "number " << n;
      ASSERT_EQ(velk::failureCode, plainReader.failureCode) << "number " << n;
      if (velk::failureCode != 0) { // an invalid text: go on behind it
        velk::failureCode = 0;
        plainReader.failureCode = 0;
      }
    }
  }
}

} // namespace
