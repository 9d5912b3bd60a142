// The built velk.exe, run in a fresh folder for every case, as a Windows user runs it.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "solver/places.h"
#include "tests/support/files.h"
#include "tests/support/report_line.h"

namespace {

namespace fs = std::filesystem;

using support::ReadFile;
using support::WriteFile;

struct Outcome {
  DWORD status; // the exit code: what %ERRORLEVEL% and $LASTEXITCODE show
  std::string standardOutput;
};

class WindowsProgramTest : public testing::Test {
protected:
  void SetUp() override {
    dir =
        fs::temp_directory_path() / ("velk-program-test-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    SetFileAttributesW((dir / "velk.out").c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(dir, ignored);
  }

  // Runs the program in the folder, with `arguments`, its standard output into a pipe, or
  // into the file `into`; at most 60 s.
  Outcome Run(const fs::path& program, const std::wstring& arguments = L"",
              const fs::path& into = {}) const {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (into.empty()) {
      EXPECT_NE(CreatePipe(&reader, &writer, &inherited, 0), 0);
      SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    } else {
      writer = CreateFileW(into.c_str(), GENERIC_WRITE, 0, &inherited, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = writer;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + program.wstring() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        dir.c_str(), &start, &process);
    CloseHandle(writer);
    Outcome outcome{~0UL, ""};
    if (started == 0) {
      ADD_FAILURE() << "cannot start " << program << ": code " << GetLastError();
      if (reader != nullptr) {
        CloseHandle(reader);
      }
      return outcome;
    }
    if (reader != nullptr) {
      char bytes[256];
      for (DWORD got = 0; ::ReadFile(reader, bytes, sizeof bytes, &got, nullptr) != 0 && got > 0;) {
        outcome.standardOutput.append(bytes, got);
      }
      CloseHandle(reader);
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "the program did not end within 60 s";
      TerminateProcess(process.hProcess, 1);
    }
    GetExitCodeProcess(process.hProcess, &outcome.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return outcome;
  }

  Outcome RunVelk() const { return Run(VELK_PROGRAM); }

  fs::path dir;
};

TEST_F(WindowsProgramTest, SolvesEveryExample) {
  int examples = 0;
  for (const auto& example : fs::directory_iterator(VELK_EXAMPLES)) {
    ++examples;
    const std::string name = example.path().filename().string();
    fs::remove(dir / "velk.out");
    fs::copy_file(example.path() / "velk.in", dir / "velk.in",
                  fs::copy_options::overwrite_existing);
    const Outcome outcome = RunVelk();
    EXPECT_EQ(outcome.status, 0U) << name;
    EXPECT_EQ(outcome.standardOutput, "") << name;
    EXPECT_EQ(ReadFile(dir / "velk.out"), ReadFile(example.path() / "velk.out")) << name;
  }
  EXPECT_GE(examples, 9);
}

// As on every other system: the generator's inputs give the velk.out of the x86-64 Linux
// build, byte for byte.
TEST_F(WindowsProgramTest, GeneratedInputsGiveTheResultsOfTheLinuxBuild) {
  const struct {
    const wchar_t* name;
    const char* result;
  } rows[] = {
      {L"many-numbers", "1061\r\n"},      {L"clique-of-dead-ends", "30000\r\n"},
      {L"dense-dead-ends", "30000\r\n"},  {L"routes-one-by-one", "29898\r\n"},
      {L"dead-ends", "30000\r\n"},        {L"arc-into-source", "30001\r\n"},
      {L"decimal-lists", "30000\r\n"},    {L"mixed-forms", "30000\r\n"},
      {L"long-texts", "30000\r\n"},       {L"long-texts-20mb", "30000\r\n"},
      {L"dead-end-clique", "30000\r\n"},  {L"parallel-routes", "29850\r\n"},
      {L"arcs-into-source", "30000\r\n"}, {L"dense-layers", "30000\r\n"},
      {L"parallel-fill", "29898\r\n"},    {L"dead-pairs", "30000\r\n"},
      {L"chain-behind", "30000\r\n"},     {L"dead-end-bottleneck", "30000\r\n"},
      {L"shifting-routes", "30000\r\n"},
  };
  for (const auto& row : rows) {
    fs::remove(dir / "velk.out");
    ASSERT_EQ(Run(VELK_GENERATE, row.name, dir / "velk.in").status, 0U);
    const Outcome outcome = RunVelk();
    EXPECT_EQ(outcome.status, 0U) << fs::path(row.name);
    EXPECT_EQ(ReadFile(dir / "velk.out"), std::string(row.result)) << fs::path(row.name);
  }
}

// The failures of the Windows table that a user meets, each with its report line, an older
// velk.out kept.
TEST_F(WindowsProgramTest, FailuresOfTheWindowsTable) {
  const struct {
    const char* name;
    void (*prepare)(const fs::path& dir, HANDLE& held);
    DWORD status;
    velk::Place place;
  } rows[] = {
      {"missing velk.in", [](const fs::path&, HANDLE&) {}, 2, velk::place::OpenInput},
      {"a folder as velk.in",
       [](const fs::path& folder, HANDLE&) {
         fs::remove(folder / "velk.in");
         fs::create_directory(folder / "velk.in");
       },
       5, velk::place::OpenInput},
      {"a read-only velk.out",
       [](const fs::path& folder, HANDLE&) {
         WriteFile(folder / "velk.in", "1 1 1 5 1 2 1 3");
         SetFileAttributesW((folder / "velk.out").c_str(), FILE_ATTRIBUTE_READONLY);
       },
       5, velk::place::CreateOutput},
      {"velk.out held open without sharing",
       [](const fs::path& folder, HANDLE& held) {
         WriteFile(folder / "velk.in", "1 1 1 5 1 2 1 3");
         held = CreateFileW((folder / "velk.out").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
       },
       5, velk::place::CreateOutput},
  };
  std::string skipped;
  for (const auto& row : rows) {
    std::error_code ignored;
    SetFileAttributesW((dir / "velk.out").c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(dir / "velk.in", ignored);
    WriteFile(dir / "velk.out", "kept\r\n");
    HANDLE held = INVALID_HANDLE_VALUE;
    row.prepare(dir, held);
    if (row.place == velk::place::CreateOutput && held == INVALID_HANDLE_VALUE) {
      const HANDLE writable = CreateFileW((dir / "velk.out").c_str(), GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (writable != INVALID_HANDLE_VALUE) {
        CloseHandle(writable);
        skipped += std::string(row.name) + ": this system lets its user write a read-only file "
                                           "(wine as root); ";
        continue;
      }
    }
    const Outcome outcome = RunVelk();
    if (held != INVALID_HANDLE_VALUE) {
      CloseHandle(held);
    }
    EXPECT_EQ(outcome.status, row.status) << row.name;
    EXPECT_EQ(outcome.standardOutput, ReportLine(static_cast<int>(row.status), row.place))
        << row.name;
    EXPECT_EQ(ReadFile(dir / "velk.out"), "kept\r\n") << row.name;
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << "every other row was checked; skipped " << skipped;
  }
}

// A run whose velk.out another handle holds locked, with sharing, waits for the lock rather
// than failing, then writes its whole result.
TEST_F(WindowsProgramTest, AnOverlappingRunWaitsForTheLock) {
  WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
  WriteFile(dir / "velk.out", "an older and longer result\r\n");
  const HANDLE held = CreateFileW((dir / "velk.out").c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  OVERLAPPED whole{};
  ASSERT_NE(LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole), 0);
  Outcome outcome{};
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread run([&] {
    outcome = RunVelk();
    SetEvent(done);
  });
  // While the lock is held the run waits, and the file keeps its content.
  EXPECT_EQ(WaitForSingleObject(done, 500), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(ReadFile(dir / "velk.out"), "an older and longer result\r\n");
  UnlockFileEx(held, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(held);
  run.join();
  CloseHandle(done);
  EXPECT_EQ(outcome.status, 0U) << outcome.standardOutput;
  EXPECT_EQ(ReadFile(dir / "velk.out"), "5\r\n");
}

TEST(WindowsProgramSkips, TestsThatNeedPosix) {
  GTEST_SKIP() << "strace (injected faults), setpriv (an unprivileged user), FIFOs, prlimit, "
                  "ulimit and umask have no Windows counterpart: the POSIX program tests are "
                  "left out of this build";
}

} // namespace
