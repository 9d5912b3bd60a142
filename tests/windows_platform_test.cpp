// The platform layer of Windows: how the system's codes become failure numbers, folders by
// long paths, and the console's interrupt.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "solver/places.h"
#include "tests/support/report_line.h"
#include "velk/velk.h"

namespace {

using platform::Operation;

constexpr Operation Operations[] = {Operation::Open,  Operation::Create, Operation::Read,
                                    Operation::Write, Operation::Close,  Operation::Folder};

std::int16_t NumberOf(DWORD code, Operation operation) {
  return platform::systemCalls.errorNumber(nullptr, operation, static_cast<int>(code));
}

// One row for each cell of the table of Windows codes, with its number written out: at each
// operation that the row names, and at each one that it does not.
TEST(WindowsErrorNumberTest, EveryRowOfTheTable) {
  constexpr int Itself = -3;  // the code itself: below 100, and no row names the operation
  constexpr int Unnamed = -4; // 100 at a read, 101 at a write or close, 162 at an open
  const struct {
    DWORD code;
    int open, create, read, write, close, folder;
  } rows[] = {
      {ERROR_FILE_NOT_FOUND, 2, Itself, Itself, Itself, Itself, 3},
      {ERROR_PATH_NOT_FOUND, 3, 3, Itself, Itself, Itself, 3},
      {ERROR_INVALID_NAME, 3, 3, Unnamed, Unnamed, Unnamed, 3},
      {ERROR_BAD_PATHNAME, 3, 3, Unnamed, Unnamed, Unnamed, 3},
      {ERROR_FILENAME_EXCED_RANGE, 3, 3, Unnamed, Unnamed, Unnamed, 3},
      {ERROR_DIRECTORY, 3, 3, Unnamed, Unnamed, Unnamed, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4, 4, Itself, Itself, Itself, 4},
      {ERROR_ACCESS_DENIED, 5, 5, 5, 5, Itself, 5},
      {ERROR_SHARING_VIOLATION, 5, 5, 5, 5, Itself, 5},
      {ERROR_LOCK_VIOLATION, 5, 5, 5, 5, Itself, 5},
      {ERROR_HANDLE_DISK_FULL, Itself, 101, Itself, 101, 101, Itself},
      {ERROR_DISK_FULL, Unnamed, 101, Unnamed, 101, 101, Unnamed},
      {ERROR_HANDLE_EOF, Itself, Itself, 0, Itself, Itself, Itself}, // the end of the input
      {ERROR_BROKEN_PIPE, Unnamed, Unnamed, 0, 32, Unnamed, Unnamed},
      {ERROR_NO_DATA, Unnamed, Unnamed, Unnamed, 32, Unnamed, Unnamed},
      {ERROR_WRITE_PROTECT, 150, 150, 150, 150, 150, 150},
      {ERROR_NOT_READY, 152, 152, 152, 152, 152, 152},
      {ERROR_CRC, 154, 154, 154, 154, 154, 154},
      {ERROR_WRITE_FAULT, 160, 160, 160, 160, 160, 160},
      {ERROR_READ_FAULT, 161, 161, 161, 161, 161, 161},
      {ERROR_GEN_FAILURE, 162, 162, 162, 162, 162, 162},
      {ERROR_SHARING_BUFFER_EXCEEDED, Itself, Itself, Itself, Itself, Itself, Itself}, // 36
      {ERROR_NOT_SUPPORTED, Itself, Itself, Itself, Itself, Itself, Itself},           // 50
      {ERROR_OPERATION_ABORTED, Unnamed, Unnamed, Unnamed, Unnamed, Unnamed, Unnamed},
      {ERROR_INVALID_HANDLE, Itself, Itself, Itself, Itself, Itself, Itself},
      {ERROR_NOT_ENOUGH_QUOTA, Unnamed, Unnamed, Unnamed, Unnamed, Unnamed, Unnamed}, // 1816
  };
  for (const auto& row : rows) {
    const int numbers[] = {row.open, row.create, row.read, row.write, row.close, row.folder};
    for (std::size_t i = 0; i < std::size(Operations); ++i) {
      const Operation operation = Operations[i];
      int expected = numbers[i];
      if (expected == Itself) {
        expected = static_cast<int>(row.code);
      } else if (expected == Unnamed) {
        expected = operation == Operation::Read                                     ? 100
                   : operation == Operation::Write || operation == Operation::Close ? 101
                                                                                    : 162;
      }
      EXPECT_EQ(NumberOf(row.code, operation), expected)
          << "code " << row.code << " at operation " << static_cast<int>(operation);
    }
  }
}

// The path with the system's own prefix: the standard library's calls take long paths only so.
std::filesystem::path Long(const std::filesystem::path& path) {
  return L"\\\\?\\" + std::filesystem::absolute(path).wstring();
}

// A fresh folder of its own for each test, removed at its end.
class WindowsFolderTest : public testing::Test {
protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("velk-windows-test-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(Long(dir));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(Long(dir), ignored);
  }
  std::filesystem::path dir;
};

// A folder that does not exist is 3; one far beyond MAX_PATH, with a name that is not ASCII,
// is solved like any other.
TEST_F(WindowsFolderTest, FoldersByLongPathsAndMissingOnes) {
  const velk::Outcome missing = velk::SolveFolder((dir / "missing").string().c_str());
  EXPECT_EQ(missing.number, 3);
  EXPECT_EQ(std::string(missing.report), ReportLine(3, velk::place::EnterFolder));

  std::filesystem::path deep = dir;
  std::vector<std::filesystem::path> levels;
  for (int level = 0; level < 6; ++level) {
    deep /= std::wstring(60, static_cast<wchar_t>(L'\u00e9' + level)); // é, ê, ...
    levels.push_back(Long(deep));
  }
  const std::filesystem::path prefixed = Long(deep);
  std::filesystem::create_directories(prefixed);
  std::ofstream(prefixed / "velk.in", std::ios::binary) << "1 1 1 5 1 2 1 3";
  ASSERT_GT(std::filesystem::absolute(deep).wstring().size(), 360U);
  const std::u8string utf8 = deep.u8string();
  const velk::Outcome solved =
      velk::SolveFolder(reinterpret_cast<const char*>(utf8.c_str())); // names are UTF-8
  EXPECT_EQ(solved.number, 0) << solved.report;
  EXPECT_EQ(solved.result, 5);
  std::ifstream written(prefixed / "velk.out", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "5\r\n");
  written.close();
  // Removed level by level: the standard library walks no folder this deep.
  DeleteFileW((prefixed / "velk.in").c_str());
  DeleteFileW((prefixed / "velk.out").c_str());
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    RemoveDirectoryW(level->c_str());
  }
}

// A caller's stop ends a run that waits for the lock of velk.out, which another handle holds,
// with 255 and the older result.
TEST_F(WindowsFolderTest, AStopEndsTheWaitForTheResultFile) {
  std::ofstream(dir / "velk.in", std::ios::binary) << "1 1 1 5 1 2 1 3";
  std::ofstream(dir / "velk.out", std::ios::binary) << "older\r\n";
  const HANDLE holder =
      CreateFileW((dir / "velk.out").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  OVERLAPPED whole{};
  ASSERT_NE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole), 0);
  int stop = 0;
  velk::Outcome outcome{};
  std::atomic<bool> ended = false;
  std::thread run([&] {
    outcome = velk::SolveFolder(dir.string().c_str(), &stop);
    ended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(ended) << "the run did not wait for the lock";
  __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
  for (int tries = 0; tries < 1000 && !ended; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    ADD_FAILURE() << "the run did not end within 10 s of its stop";
  }
  CloseHandle(holder); // a run that still waits takes the lock now and ends
  run.join();
  EXPECT_EQ(outcome.number, 255);
  EXPECT_EQ(std::string(outcome.report), "");
  std::ifstream kept(dir / "velk.out", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
            "older\r\n");
}

// The console's Ctrl-C and Ctrl-Break only set the flag; the handler is given back.
TEST(WindowsInterruptTest, CtrlCAndCtrlBreakSetTheFlag) {
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    platform::TakeOverSignals();
    if (GenerateConsoleCtrlEvent(event, 0) == 0) {
      platform::GiveBackInterrupt();
      GTEST_SKIP() << "no console to send its events to (code " << GetLastError() << ")";
    }
    for (int tries = 0; tries < 500 && *platform::InterruptFlag() == 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    platform::GiveBackInterrupt();
    EXPECT_NE(*platform::InterruptFlag(), 0) << event;
  }
}

} // namespace
