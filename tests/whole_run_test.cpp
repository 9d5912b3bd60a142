// Whole runs in this process, on the fake system, with any one system call made to fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "solver/places.h"
#include "tests/support/fake_system.h"
#include "tests/support/report_line.h"

namespace {

namespace place = velk::place;

constexpr char Chain[] = "1 1 1\n5\n1 2\n1 3\n"; // solves to 5
constexpr char OldResult[] = "old result\r\n";

class WholeRunTest : public testing::Test {
protected:
  int Run(const std::string& input) {
    fake.system.files["velk.in"] = input;
    fake.system.files["velk.out"] = OldResult;
    return fake::RunProgram(fake);
  }

  fake::Installed fake;
};

TEST_F(WholeRunTest, SolvesAndWritesTheResult) {
  EXPECT_EQ(Run(Chain), 0);
  EXPECT_EQ(fake.system.File("velk.out"), "5\r\n");
  EXPECT_EQ(fake.system.standardOutput, "");
  EXPECT_EQ(fake.system.openHandles, 0);
  // The result costs one create, one write and one close.
  const std::vector<fake::Call> tail(fake.system.calls.end() - 3, fake.system.calls.end());
  EXPECT_EQ(tail,
            (std::vector<fake::Call>{fake::Call::Open, fake::Call::Write, fake::Call::Close}));
}

TEST_F(WholeRunTest, ReadFailureInsideANumberText) {
  fake.system.readLimit = 8; // the first block ends inside the capacity's text
  fake.system.fault = {3, EIO};
  EXPECT_EQ(Run("1 1 1 1x345 1 2 1 3"), 106);
  EXPECT_EQ(fake.system.standardOutput, ReportLine(106, place::ReadCapacity));

  fake.system.calls.clear();
  fake.system.standardOutput.clear();
  fake.system.fault = {3, EIO}; // "12" is a valid number: the read failure's number stands
  EXPECT_EQ(Run("1 1 1 12345 1 2 1 3"), 161);
  EXPECT_EQ(fake.system.standardOutput, ReportLine(161, place::ReadCapacity));
  EXPECT_EQ(fake.system.File("velk.out"), OldResult);
}

TEST_F(WholeRunTest, FailingCloseOfTheInput) {
  fake.system.fault = {3, EIO}; // the open, one read, the close
  EXPECT_EQ(Run(Chain), 160);
  ASSERT_EQ(fake.system.calls[2], fake::Call::Close);
  EXPECT_EQ(fake.system.standardOutput, ReportLine(160, place::CloseInput));
  EXPECT_EQ(fake.system.openHandles, 0);
}

TEST_F(WholeRunTest, InterruptStopsReadingWithinOneBlock) {
  // Separators without end: the interrupt arrives during the second read, which succeeds.
  fake.system.readLimit = 10;
  fake.system.fault = {3, 0, false, true};
  EXPECT_EQ(Run(std::string(1000, '\0')), 255);
  EXPECT_EQ(fake.system.calls, (std::vector<fake::Call>{fake::Call::Open, fake::Call::Read,
                                                        fake::Call::Read, fake::Call::Close}));
  EXPECT_EQ(fake.system.standardOutput, "");
  EXPECT_EQ(fake.system.openHandles, 0);
}

// The failure number a fault of this errno gives at this system call.
int Expected(fake::Call call, bool creating, int error) {
  const bool read = call == fake::Call::Read;
  const bool opened = call == fake::Call::Open && !creating;
  const bool written = creating || call == fake::Call::Write || call == fake::Call::Close;
  switch (error) {
  case ENOENT:
    return creating ? 3 : 2;
  case EACCES:
    return opened || creating || read ? 5 : 13;
  case EISDIR:
    return opened || creating || read ? 5 : 21;
  case EIO:
    return opened || read ? 161 : 160;
  case ENOSPC:
    return written ? 101 : 28;
  case EROFS:
    return written ? 150 : 30;
  default:
    return error;
  }
}

// Every system call of a whole run made to fail in turn, with every kind of fault.
TEST_F(WholeRunTest, EveryCallFailsInTurn) {
  const struct {
    const char* name;
    fake::Fault fault;
  } kinds[] = {
      {"ENOENT", {0, ENOENT}},
      {"EACCES", {0, EACCES}},
      {"EISDIR", {0, EISDIR}},
      {"EIO", {0, EIO}},
      {"ENOSPC", {0, ENOSPC}},
      {"EROFS", {0, EROFS}},
      {"short write", {0, 0, true}},
      {"EINTR", {0, EINTR}},
      {"EINTR with the interrupt", {0, EINTR, false, true}},
  };
  const std::set<velk::Place> readPlaces = {place::ReadCounts, place::ReadCapacity,
                                            place::ReadArcCount, place::ReadNode};
  fake.system.readLimit = 5; // the calls of a run without a fault
  ASSERT_EQ(Run(Chain), 0);
  const std::vector<fake::Call> calls = fake.system.calls;
  // Calls up to and including the input's close come before the result file exists.
  const auto inputClose =
      static_cast<int>(std::find(calls.begin(), calls.end(), fake::Call::Close) - calls.begin());
  for (const auto& kind : kinds) {
    for (int n = 1; n <= static_cast<int>(calls.size()); ++n) {
      const std::string row = std::string(kind.name) + " at call " + std::to_string(n);
      const fake::Call call = calls[static_cast<std::size_t>(n - 1)];
      fake::Installed faulty;
      faulty.system.readLimit = 5;
      faulty.system.files["velk.in"] = Chain;
      faulty.system.files["velk.out"] = OldResult;
      faulty.system.fault = kind.fault;
      faulty.system.fault.callNumber = n;
      const int status = fake::RunProgram(faulty);
      EXPECT_EQ(faulty.system.openHandles, 0) << row;
      EXPECT_EQ(faulty.system.unknownCloses, 0) << row;
      const std::string& output = faulty.system.standardOutput;
      const std::optional<std::string> result = faulty.system.File("velk.out");
      // The run is the run without a fault up to call n; a short write fails writes only.
      ASSERT_EQ(faulty.system.faultFired, !kind.fault.shortWrite || call == fake::Call::Write)
          << row;
      if (!faulty.system.faultFired) {
        EXPECT_EQ(status, 0) << row;
        continue;
      }
      const bool outputSide = n - 1 > inputClose;
      const bool creating = outputSide && call == fake::Call::Open;
      // From the claim that empties velk.out to its close the interrupt is not heeded: the
      // result is written whole all the same.
      const bool writing = outputSide && !creating;
      if (kind.fault.error == EINTR && (!kind.fault.interrupt || writing)) {
        EXPECT_EQ(status, 0) << row; // repeated, or a close that is done all the same
        EXPECT_EQ(output, "") << row;
        EXPECT_EQ(result, "5\r\n") << row;
        continue;
      }
      if (kind.fault.interrupt) {
        EXPECT_EQ(status, 255) << row;
        EXPECT_EQ(output, "") << row;
      } else {
        const int number = kind.fault.shortWrite ? 101 : Expected(call, creating, kind.fault.error);
        EXPECT_EQ(status, number) << row;
        ASSERT_EQ(output.size(), 33U) << row;
        EXPECT_EQ(output.substr(0, 26), ReportLine(number, 0).substr(0, 26)) << row;
        const velk::Place at =
            static_cast<velk::Place>(std::stoi(output.substr(26, 4), nullptr, 16));
        if (call == fake::Call::Read) {
          EXPECT_EQ(readPlaces.count(at), 1U) << row;
        } else if (!outputSide) {
          EXPECT_EQ(at, call == fake::Call::Open ? place::OpenInput : place::CloseInput) << row;
        } else {
          EXPECT_EQ(at, creating ? place::CreateOutput : place::CloseOutput) << row;
        }
      }
      // The result file: untouched until it is created, then as far as it got.
      if (!outputSide || creating) {
        EXPECT_EQ(result, OldResult) << row;
      } else if (call == fake::Call::Write) {
        EXPECT_EQ(result, kind.fault.shortWrite ? "5\r" : "") << row;
      } else {
        EXPECT_EQ(result, "5\r\n") << row;
      }
    }
  }
}

} // namespace
