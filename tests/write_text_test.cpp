#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/fake_system.h"
#include "textio/text_file.h"

namespace {

class WriteTextTest : public testing::Test {
protected:
  void SetUp() override {
    failureCode = 0;
    velk::BindName(outputFile, "velk.out");
    velk::CreateForWriting(run, outputFile);
  }

  std::string Written() {
    velk::CloseFile(run, outputFile);
    return fake.system.File("velk.out").value_or("<none>");
  }

  fake::Installed fake;
  velk::Run& run = fake.run;
  velk::TextFile& outputFile = run.outputFile;
  std::int16_t& failureCode = run.failureCode;
};

TEST_F(WriteTextTest, NumbersAndWidths) {
  const struct {
    std::int32_t value;
    std::int16_t width;
    const char* text;
  } rows[] = {
      {0, 0, "0"},
      {42, 5, "   42"},
      {42, 0, "42"},
      {42, -3, "42"},
      {123, 2, "123"},
      {-7, 0, "-7"},
      {-7, 3, " -7"},
      {32767, 0, "32767"},
      {-32768, 0, "-32768"},
      {2147483647, 0, "2147483647"},
      {-2147483647 - 1, 0, "-2147483648"},
  };
  for (const auto& row : rows) {
    velk::WriteNumber(run, outputFile, row.value, row.width);
    velk::EndLine(run, outputFile);
    EXPECT_EQ(Written(), std::string(row.text) + "\r\n") << row.value << " in width " << row.width;
    velk::CreateForWriting(run, outputFile);
  }
}

TEST_F(WriteTextTest, AFullBufferIsWrittenOutAtOnce) {
  velk::WriteNumber(run, outputFile, 7, 127); // 127 bytes: nothing written yet
  EXPECT_EQ(fake.system.calls.size(), 1U);
  velk::EndLine(run, outputFile); // the 128th byte fills the buffer, the 129th starts a new one
  ASSERT_EQ(fake.system.calls.size(), 2U);
  EXPECT_EQ(fake.system.calls[1], fake::Call::Write);
  EXPECT_EQ(fake.system.File("velk.out")->size(), 128U);
  std::string expected(126, ' ');
  expected += "7\r\n";
  EXPECT_EQ(Written(), expected);
}

TEST_F(WriteTextTest, ExactlyABufferLeavesNothingForTheClose) {
  velk::WriteNumber(run, outputFile, 1, 126);
  velk::EndLine(run, outputFile);
  velk::CloseFile(run, outputFile);
  EXPECT_EQ(fake.system.calls,
            (std::vector<fake::Call>{fake::Call::Open, fake::Call::Write, fake::Call::Close}));
  EXPECT_EQ(fake.system.File("velk.out")->size(), 128U);
}

TEST_F(WriteTextTest, NothingIsPutWhileAFailureIsPending) {
  velk::WriteNumber(run, outputFile, 5, 0);
  failureCode = failure::InvalidNumber;
  velk::WriteNumber(run, outputFile, 6, 0);
  velk::EndLine(run, outputFile);
  EXPECT_EQ(outputFile.position, 1);
  EXPECT_EQ(failureCode, failure::InvalidNumber);
  EXPECT_EQ(Written(), "5"); // the close still writes out what was put before
}

TEST_F(WriteTextTest, ClosingAClosedFileFailsWithoutASystemCall) {
  velk::CloseFile(run, outputFile);
  failureCode = 0;
  const std::size_t calls = fake.system.calls.size();
  velk::CloseFile(run, outputFile);
  EXPECT_EQ(failureCode, failure::FileNotOpen);
  EXPECT_EQ(fake.system.calls.size(), calls);
}

TEST_F(WriteTextTest, FullDiskAtTheClose) {
  velk::WriteNumber(run, outputFile, 600, 0);
  fake.system.fault = {2, 0, true};
  velk::CloseFile(run, outputFile);
  EXPECT_EQ(failureCode, failure::DiskFull);
  EXPECT_EQ(outputFile.state, velk::FileState::Closed);
  EXPECT_EQ(fake.system.openHandles, 0);
  EXPECT_EQ(fake.system.File("velk.out"), "60");
}

TEST_F(WriteTextTest, CloseReportsWriteOutAndCloseFailures) {
  velk::WriteNumber(run, outputFile, 600, 0);
  fake.system.fault = {2, ENOSPC};
  velk::CloseFile(run, outputFile);
  EXPECT_EQ(failureCode, failure::DiskFull);
  failureCode = 0;
  velk::CreateForWriting(run, outputFile);
  velk::WriteNumber(run, outputFile, 600, 0);
  fake.system.calls.clear();
  fake.system.fault = {2, EIO};
  velk::CloseFile(run, outputFile);
  EXPECT_EQ(failureCode, failure::WriteFault);
  EXPECT_EQ(outputFile.state, velk::FileState::Closed);
}

TEST_F(WriteTextTest, CloseFailureReplacesWriteOutFailure) {
  velk::WriteNumber(run, outputFile, 600, 0);
  fake.system.fault = {2, ENOSPC}; // the write-out
  fake.system.closeError = EIO;
  velk::CloseFile(run, outputFile);
  EXPECT_EQ(failureCode, failure::WriteFault);
  EXPECT_EQ(outputFile.state, velk::FileState::Closed);
  EXPECT_EQ(fake.system.openHandles, 0);
}

TEST_F(WriteTextTest, RefusedCreateLeavesTheFileClosed) {
  velk::CloseFile(run, outputFile);
  failureCode = 0;
  fake.system.calls.clear();
  fake.system.fault = {1, EROFS};
  velk::CreateForWriting(run, outputFile);
  EXPECT_EQ(failureCode, failure::WriteProtected);
  EXPECT_EQ(outputFile.state, velk::FileState::Closed);
}

} // namespace
