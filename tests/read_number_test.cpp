#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "reader/read_numbers.h"
#include "tests/support/fake_system.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace {

// The values come in call order, while failure is the code that stands after the last call.
struct Reading {
  std::vector<std::int32_t> values;
  std::int16_t failure;
};

class ReadNumberTest : public testing::Test {
protected:
  void SetUp() override {
    velk::StartUp(run, fake.system.Platform());
  } // no failure pending, no interrupt recorded

  // Opens a file of these bytes and takes `count` numbers from it, one ReadNumber each.
  Reading Read(const std::string& bytes, int count) {
    fake.system.files["velk.in"] = bytes;
    velk::BindName(inputFile, "velk.in");
    velk::OpenExisting(run, inputFile);
    EXPECT_EQ(failureCode, 0);
    Reading reading{{}, 0};
    for (int n = 0; n < count; ++n) {
      reading.values.push_back(velk::ReadNumber(run, inputFile));
    }
    reading.failure = failureCode;
    return reading;
  }

  fake::Installed fake;
  velk::Run& run = fake.run;
  velk::TextFile& inputFile = run.inputFile;
  std::int16_t& failureCode = run.failureCode;
};

TEST_F(ReadNumberTest, NumberTexts) {
  // Hexadecimal texts may fill all 32 bits and wrap to negative: $FFFFFFFF is -1, and its negation
  // is 1. Decimal texts must fit the signed range, so 2147483648 is invalid although $80000000 is
  // not. Leading zeros don't count towards either limit.
  const struct {
    const char* text;
    std::int32_t value;
    bool valid;
  } rows[] = {
      {"007", 7, true},
      {"+5", 5, true},
      {"-0", 0, true},
      {"$1F", 31, true},
      {"$1f", 31, true},
      {"-$10", -16, true},
      {"$FFFFFFFF", -1, true},
      {"-$FFFFFFFF", 1, true},
      {"$80000000", -2147483647 - 1, true},
      {"$000000000000000000012345678", 0x12345678, true},
      {"2147483647", 2147483647, true},
      {"-2147483648", -2147483647 - 1, true},
      {"00000000000000000000000000000042", 42, true},
      {"2147483648", 0, false},
      {"-2147483649", 0, false},
      {"4294967296", 0, false},
      {"$100000000", 0, false},
      {"+", 0, false},
      {"-", 0, false},
      {"$", 0, false},
      {"-$", 0, false},
      {"--5", 0, false},
      {"+-5", 0, false},
      {"12abc", 0, false},
      {"1e3", 0, false},
      {"3.0", 0, false},
      {"1,2", 0, false},
      {"0x10", 0, false},
      {"5$", 0, false},
      {"$1G", 0, false},
      {"$-1", 0, false},
      {"\xEF\xBB\xBF"
       "5",
       0, false}, // a byte-order mark joins the number text
  };
  for (const auto& row : rows) {
    // Read expects no failure after opening, so the code left by an invalid row must not reach the
    // next one.
    failureCode = 0;
    const Reading reading = Read(row.text, 1);
    EXPECT_EQ(reading.values[0], row.value) << row.text;
    EXPECT_EQ(reading.failure, row.valid ? 0 : failure::InvalidNumber) << row.text;
  }
}

TEST_F(ReadNumberTest, SeparatorsAndLineEnds) {
  using namespace std::string_literals;
  // The last entry is split so that \x1F does not take the 3 as a hex digit, nor \0 the 4 as an
  // octal one. Its s suffix keeps the bytes after the zero byte.
  const std::string files[] = {"3 4 5",
                               "3\n4\n5\n",
                               "3\t4\t5",
                               "3\r\n4\r\n5\r\n",
                               "3\r4\r5\r",
                               "\n\n3\n\n\n4\r\n\r\n5",
                               "\x01\x1F"
                               "3\0"
                               "4 5"s};
  for (const std::string& bytes : files) {
    failureCode = 0;
    const Reading reading = Read(bytes, 3);
    EXPECT_EQ(reading.values, (std::vector<std::int32_t>{3, 4, 5})) << bytes;
    EXPECT_EQ(reading.failure, 0) << bytes;
  }
}

TEST_F(ReadNumberTest, EndOfFileYieldsZeroWithoutFailure) {
  EXPECT_EQ(Read("", 3).values, (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(failureCode, 0);
  const Reading reading = Read("8 9", 4); // the last number directly before the end
  EXPECT_EQ(reading.values, (std::vector<std::int32_t>{8, 9, 0, 0}));
  EXPECT_EQ(reading.failure, 0);
}

TEST_F(ReadNumberTest, EndOfFileSticks) {
  // Like a terminal: a read returns 0 after "1 2", and more data would follow it.
  fake.system.readLimit = 3;
  // The pause works once, and only at exactly offset 3, which the read limit of 3 makes the first
  // read reach. Another read would deliver "3 4", so the two zeros show that the end was
  // remembered.
  fake.system.pauseAt = 3;
  Reading reading = Read("1 2 3 4", 4);
  EXPECT_EQ(reading.values, (std::vector<std::int32_t>{1, 2, 0, 0}));
  EXPECT_EQ(reading.failure, 0);

  // One block, then the end: no read is made for any of the numbers past it.
  fake.system.calls.clear();
  fake.system.readLimit = 128;
  reading = Read("1 0 0 32767", 32770);
  EXPECT_EQ(reading.values[3], 32767);
  EXPECT_EQ(reading.values[32769], 0);
  // The first read brings all 11 bytes and the second returns 0; the calls after that add none.
  EXPECT_EQ(std::count(fake.system.calls.begin(), fake.system.calls.end(), fake::Call::Read), 2);
}

TEST_F(ReadNumberTest, ByteTwentySixEndsTheInputForGood) {
  const Reading reading = Read("12\x1A"
                               "34 56",
                               3);
  EXPECT_EQ(reading.values, (std::vector<std::int32_t>{12, 0, 0}));
  EXPECT_EQ(reading.failure, 0);
  EXPECT_EQ(inputFile.buffer.bytes[inputFile.position], 0x1A); // never consumed
}

TEST_F(ReadNumberTest, NumberTextEndsAfterThirtyTwoCharacters) {
  // Of the 40 characters, the first 32 zeros make one number, 0; the remaining six zeros and "12"
  // make the next, 12.
  EXPECT_EQ(Read(std::string(38, '0') + "12", 2).values, (std::vector<std::int32_t>{0, 12}));
  EXPECT_EQ(failureCode, 0);
  // The first 32 ones are already too large for 32 bits. The second value is 0 because a failure
  // is pending, not because the last 1 was read.
  const Reading tooLong = Read(std::string(33, '1'), 2);
  EXPECT_EQ(tooLong.values, (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(tooLong.failure, failure::InvalidNumber);
}

// The text's length is the place of its first byte from 0x00 to 0x20, found at every place
// of the words it is found in, and never beyond the limit; the leading zeros likewise.
TEST(ShortNumberTest, TextLengthAndLeadingZerosAtEveryPlace) {
  for (const int end : {0x00, 0x09, 0x1A, 0x20}) {
    for (std::uint32_t place = 0; place <= 40; ++place) {
      std::uint8_t text[48];
      std::fill(std::begin(text), std::end(text), std::uint8_t{'7'});
      text[place % 3] = 0x21; // the borders of the classes: all text bytes
      text[(place + 1) % 5] = 0x80;
      text[(place + 2) % 7] = 0xFF;
      if (place < sizeof text) {
        text[place] = static_cast<std::uint8_t>(end);
      }
      for (const std::uint32_t limit : {8U, 32U, 40U}) {
        EXPECT_EQ(velk::reading::TextLength(text, limit), std::min(place, limit))
            << end << " at " << place << ", limit " << limit;
      }
      std::fill(std::begin(text), std::end(text), std::uint8_t{'0'});
      text[std::min<std::uint32_t>(place, 47)] = '1';
      for (int length = 0; length <= 40; ++length) {
        EXPECT_EQ(velk::reading::LeadingZeros(text, length),
                  std::min(static_cast<int>(place), length))
            << "1 at " << place << ", length " << length;
      }
    }
  }
}

TEST_F(ReadNumberTest, NumberRunsAcrossBlocks) {
  // The blanks put the number's first two digits in the first block.
  const Reading reading = Read(std::string(velk::ReadBlockSize - 2, ' ') + "12345 7", 2);
  EXPECT_EQ(reading.values, (std::vector<std::int32_t>{12345, 7}));
  const std::vector<fake::Call> reads(3, fake::Call::Read); // two blocks, then the end
  // Skips the first logged call, which is the open.
  EXPECT_EQ(std::vector<fake::Call>(fake.system.calls.begin() + 1, fake.system.calls.end()), reads);
}

TEST_F(ReadNumberTest, PendingFailureStopsEveryRead) {
  const Reading reading = Read("x1 2 3", 3);
  EXPECT_EQ(reading.values, (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(reading.failure, failure::InvalidNumber);
  // Position 2 is just past "x1", the text that failed.
  EXPECT_EQ(inputFile.position, 2); // the two later reads consumed nothing
}

TEST_F(ReadNumberTest, ReadFailureInsideANumberText) {
  fake.system.readLimit = 3; // the text "12x" ends where the second read fails
  // Calls are numbered from the open: 1 opens, 2 reads "12x", 3 is the read that fails. The
  // invalid text's failure is the one reported.
  fake.system.fault = {3, EIO};
  EXPECT_EQ(Read("12x4", 1).failure, failure::InvalidNumber);

  // Restarts the call numbering; otherwise call 3 would already have passed and the fault would
  // not fire.
  fake.system.calls.clear();
  failureCode = 0;
  fake.system.fault = {3, EIO}; // "123" is valid: the read failure's number stands
  const Reading reading = Read("1234", 1);
  EXPECT_EQ(reading.values[0], 123);
  EXPECT_EQ(reading.failure, failure::ReadFault);
}

TEST_F(ReadNumberTest, ANameKeepsItsFirst79Characters) {
  const std::string name(79, 'n');
  fake.system.files[name] = "42";
  velk::BindName(inputFile, (name + "-and-more").c_str());
  velk::OpenExisting(run, inputFile);
  EXPECT_EQ(failureCode, 0);
  EXPECT_EQ(velk::ReadNumber(run, inputFile), 42);
}

} // namespace
