#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/fake_system.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace {

class FailureStopTest : public testing::Test {
protected:
  void SetUp() override { velk::StartUp(run, fake.system.Platform()); }

  // The exit status of a call that must end the run.
  template <typename Stop> int StatusOf(Stop stop) {
    const int status = fake::StatusOf(fake, stop);
    EXPECT_NE(status, -1) << "the run did not end";
    return status;
  }

  fake::Installed fake;
  velk::Run& run = fake.run;
};

TEST_F(FailureStopTest, ReportLines) {
  const struct {
    std::int16_t number;
    velk::Place place;
    const char* line;
  } rows[] = {
      {2, 0x2BF, "Runtime error 002 at 0000:02BF.\r\n"},
      {106, 0x9, "Runtime error 106 at 0000:0009.\r\n"},
      {201, 0xFFFF, "Runtime error 201 at 0000:FFFF.\r\n"},
      {5, 0xA0C3, "Runtime error 005 at 0000:A0C3.\r\n"},
  };
  for (const auto& row : rows) {
    fake.system.standardOutput.clear();
    EXPECT_EQ(StatusOf([&] {
                velk::FailureStop(run, row.number, {velk::SolverModule, row.place});
              }),
              row.number);
    EXPECT_EQ(fake.system.standardOutput, row.line);
    EXPECT_EQ(fake.system.standardOutput.size(), 33U);
  }
}

TEST_F(FailureStopTest, NormalEndAndBreakWriteNothing) {
  EXPECT_EQ(StatusOf([&] { velk::NormalEnd(run); }), 0);
  EXPECT_EQ(StatusOf([&] { velk::UserBreak(run); }), 255);
  EXPECT_EQ(fake.system.standardOutput, "");
}

TEST_F(FailureStopTest, StopClosesOpenFilesAndWritesOutBufferedText) {
  fake.system.files["velk.in"] = "1 2";
  velk::BindName(run.inputFile, "velk.in");
  velk::OpenExisting(run, run.inputFile);
  velk::BindName(run.outputFile, "velk.out");
  velk::CreateForWriting(run, run.outputFile);
  velk::WriteNumber(run, run.outputFile, 17, 0);
  EXPECT_EQ(fake.system.openHandles, 2);
  EXPECT_EQ(StatusOf([&] { velk::UserBreak(run); }), 255);
  EXPECT_EQ(fake.system.openHandles, 0);
  EXPECT_EQ(fake.system.File("velk.out"), "17");
}

TEST_F(FailureStopTest, CloseFailureInTheStopChangesNothing) {
  fake.system.files["velk.in"] = "1";
  velk::BindName(run.inputFile, "velk.in");
  velk::OpenExisting(run, run.inputFile);
  fake.system.fault = {2, EIO};
  EXPECT_EQ(StatusOf([&] { velk::FailureStop(run, 106, {velk::SolverModule, 7}); }), 106);
  EXPECT_TRUE(fake.system.faultFired);
  EXPECT_EQ(fake.system.standardOutput, "Runtime error 106 at 0000:0007.\r\n");
}

TEST_F(FailureStopTest, CheckFileResultStopsWithThePendingNumber) {
  for (int n = 0; n < 3; ++n) {
    velk::CheckFileResult(run, 0x11); // nothing pending: returns, changes nothing
  }
  EXPECT_EQ(fake.system.calls.size(), 0U);
  run.failureCode = failure::NoSuchFile;
  EXPECT_EQ(StatusOf([&] { velk::CheckFileResult(run, 0x11); }), 2);
  EXPECT_EQ(fake.system.standardOutput, "Runtime error 002 at 0000:0011.\r\n");
}

TEST_F(FailureStopTest, StackRoom) {
  // The deepest run: the entry, SolveAndReport and 203 nested search calls.
  velk::CheckStackRoom(run, 64, 2 + 203, 0x20);
  EXPECT_EQ(StatusOf([&] { velk::CheckStackRoom(run, velk::StackSize, 1, 0x21); }), 202);
  EXPECT_EQ(fake.system.standardOutput, "Runtime error 202 at 0000:0021.\r\n");
  constexpr std::uint16_t fits = (velk::StackSize - velk::StackReserve) / velk::CallOverhead - 1;
  velk::CheckStackRoom(run, 0, fits, 0x22);
  EXPECT_EQ(StatusOf([&] { velk::CheckStackRoom(run, 0, fits + 1, 0x23); }), 202);
}

TEST_F(FailureStopTest, StopRequestStopsAtTheNextCheck) {
  velk::CheckFileResult(run, 0x30);
  fake.system.stop = 1; // as the user's interrupt sets it
  EXPECT_EQ(StatusOf([&] { velk::CheckFileResult(run, 0x30); }), 255);
  EXPECT_EQ(fake.system.standardOutput, "");
}

} // namespace
