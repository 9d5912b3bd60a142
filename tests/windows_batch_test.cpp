// The built velk-batch.exe, run on trees of folders as a Windows user runs it, and compared
// with the built velk.exe run in each of them.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/command_line.h"
#include "solver/places.h"
#include "tests/support/files.h"
#include "tests/support/report_line.h"

namespace {

namespace fs = std::filesystem;

// A name as velk-batch takes it, UTF-8, as a path of this system.
fs::path Utf8Path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(units));
  return wide;
}

// The file's bytes; none where it cannot be read.
std::string ReadFile(const fs::path& path) { return support::ReadFile(path).value_or(""); }

using support::WriteFile;

std::string Example(const std::string& name) {
  return ReadFile(fs::path(VELK_EXAMPLES) / name / "velk.in");
}

struct Outcome {
  DWORD status = ~0UL; // the exit code: what %ERRORLEVEL% and $LASTEXITCODE show
  std::string output;
  std::string messages;
};

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char bytes[4096];
  for (DWORD got = 0; ::ReadFile(pipe, bytes, sizeof bytes, &got, nullptr) != 0 && got > 0;) {
    text.append(bytes, got);
  }
  CloseHandle(pipe);
  return text;
}

// Runs the program in the folder with the command line's `arguments`, the bytes of `list` on
// its standard input (a pipe, closed once they are written and `meanwhile` has returned),
// its standard output and error into pipes; at most 60 s.
Outcome RunProgram(const fs::path& program, const std::wstring& arguments, const fs::path& folder,
                   const std::string& list = "", const std::function<void()>& meanwhile = {}) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE ends[3][2]; // standard input, output and error: the reading end, then the writing
  for (auto& end : ends) {
    EXPECT_NE(CreatePipe(&end[0], &end[1], &inherited, 0), 0);
  }
  const HANDLE listWriter = ends[0][1];
  const HANDLE outputReader = ends[1][0];
  const HANDLE messagesReader = ends[2][0];
  for (HANDLE ours : {listWriter, outputReader, messagesReader}) {
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = ends[0][0];
  start.hStdOutput = ends[1][1];
  start.hStdError = ends[2][1];
  std::wstring command = L"\"" + program.wstring() + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.c_str(), &start, &process);
  for (HANDLE theirs : {start.hStdInput, start.hStdOutput, start.hStdError}) {
    CloseHandle(theirs);
  }
  Outcome outcome;
  if (started == 0) {
    ADD_FAILURE() << "cannot start " << program << ": code " << GetLastError();
    for (HANDLE ours : {listWriter, outputReader, messagesReader}) {
      CloseHandle(ours);
    }
    return outcome;
  }
  std::thread feeder([&] {
    DWORD written = 0;
    if (!list.empty()) {
      (void)::WriteFile(listWriter, list.data(), static_cast<DWORD>(list.size()), &written,
                        nullptr);
    }
  });
  std::thread messages([&] { outcome.messages = ReadAll(messagesReader); });
  std::thread output([&] { outcome.output = ReadAll(outputReader); });
  if (meanwhile) {
    meanwhile();
  }
  feeder.join();
  CloseHandle(listWriter);
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the program did not end within 60 s";
    TerminateProcess(process.hProcess, 1);
  }
  output.join();
  messages.join();
  GetExitCodeProcess(process.hProcess, &outcome.status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return outcome;
}

// The summary's count in the row that `row` starts, or -1.
long long SummaryCount(const std::string& messages, const std::string& row) {
  std::istringstream lines(messages);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(row, 0) == 0 && line.size() > row.size() && line[row.size()] == ' ') {
      return std::stoll(line.substr(row.size()));
    }
  }
  return -1;
}

// A report line without its CR LF, as velk-batch prints it after a folder's name.
std::string Report(const std::string& line) {
  return line.size() >= 2 ? line.substr(0, line.size() - 2) : line;
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.insert(line);
  }
  return lines;
}

// Everything a tree holds: each entry's relative path in UTF-8, its kind and a file's bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::u8string name = entry.path().lexically_relative(root).generic_u8string();
    entries[std::string(name.begin(), name.end())] =
        entry.is_directory() ? "folder" : "file:" + ReadFile(entry.path());
  }
  return entries;
}

// A folder of the trees: its UTF-8 name, and how it is made inside a root.
struct Case {
  std::string name;
  std::function<void(const fs::path&)> make; // none: the name names no folder
};

std::function<void(const fs::path&)> Input(std::string bytes, std::string older = "") {
  return [bytes, older](const fs::path& folder) {
    fs::create_directories(folder);
    WriteFile(folder / "velk.in", bytes);
    if (!older.empty()) {
      WriteFile(folder / "velk.out", older);
    }
  };
}

// Names with spaces and characters beyond ASCII (é, ü, a CJK character, an emoji beyond
// the Basic Multilingual Plane, which UTF-16 holds as a surrogate pair).
const std::string Unicode = "\xc3\xa9t\xc3\xa9 \xc3\xbc \xe4\xbe\x8b \xf0\x9f\x98\x80";

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const std::string example : {"chain", "dead-end", "backward-step", "flow-32768"}) {
    cases.push_back({"plain " + example, Input(Example(example))});
    cases.push_back({Unicode + " " + example, Input(Example(example), "older result\r\n")});
  }
  cases.push_back({"invalid number beside an older result", Input("1 1 1\n5\n1 x\n", "kept\r\n")});
  cases.push_back({Unicode + " counts beyond the tables", Input("100 100 100", "kept\r\n")});
  cases.push_back({"no input beside an older result", [](const fs::path& folder) {
                     fs::create_directories(folder);
                     WriteFile(folder / "velk.out", "kept\r\n");
                   }});
  cases.push_back({"input is a folder",
                   [](const fs::path& folder) { fs::create_directories(folder / "velk.in"); }});
  cases.push_back({"a file, not a folder", [](const fs::path& path) { WriteFile(path, "x"); }});
  cases.push_back({"missing", nullptr});
  cases.push_back({"missing/below", nullptr});
  cases.push_back({Unicode + " missing", nullptr});
  return cases;
}

void MakeTree(const fs::path& root, const std::vector<Case>& cases) {
  fs::create_directories(root);
  for (const Case& each : cases) {
    if (each.make) {
      each.make(root / Utf8Path(each.name));
    }
  }
}

class WindowsBatchTest : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("velk-batch-test-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  fs::path dir;
};

// Each folder named on the command line, in UTF-16 as Windows passes it, is left as velk.exe
// leaves it; the failed ones are named on standard output in UTF-8 with velk's report line.
TEST_F(WindowsBatchTest, LeavesEveryFolderAsVelkLeavesIt) {
  const std::vector<Case> cases = Cases();
  const fs::path byVelk = dir / "velk";
  const fs::path byBatch = dir / "batch";
  MakeTree(byVelk, cases);
  MakeTree(byBatch, cases);
  ASSERT_EQ(Snapshot(byVelk), Snapshot(byBatch));

  std::set<std::string> failureLines;
  std::map<int, long long> failures;
  long long solved = 0;
  std::wstring arguments = L"-j 3";
  for (const Case& each : cases) {
    arguments += L" \"" + Wide(each.name) + L"\"";
    const fs::path folder = byVelk / Utf8Path(each.name);
    if (!fs::is_directory(folder)) {
      ++failures[3];
      failureLines.insert(each.name + "\t" + Report(ReportLine(3, velk::place::EnterFolder)));
      continue; // no velk.exe can start there
    }
    const Outcome velk = RunProgram(VELK_PROGRAM, L"", folder);
    if (velk.status == 0) {
      ++solved;
      EXPECT_EQ(velk.output, "") << each.name;
    } else {
      ++failures[static_cast<int>(velk.status)];
      ASSERT_GE(velk.output.size(), 2U) << each.name;
      failureLines.insert(each.name + "\t" + Report(velk.output));
    }
  }
  ASSERT_EQ(solved, 8);
  ASSERT_EQ(failures.size(), 5U) << "2, 3, 5, 106 and 201 are among the cases";

  const Outcome batch = RunProgram(VELK_BATCH_PROGRAM, arguments, byBatch);
  EXPECT_EQ(batch.status, 1U) << batch.messages;
  EXPECT_EQ(Snapshot(byBatch), Snapshot(byVelk));
  EXPECT_EQ(Lines(batch.output), failureLines) << batch.output;
  EXPECT_EQ(SummaryCount(batch.messages, "folders"), static_cast<long long>(cases.size()))
      << batch.messages;
  EXPECT_EQ(SummaryCount(batch.messages, "solved"), solved);
  long long failed = 0;
  for (const auto& [number, count] : failures) {
    failed += count;
    EXPECT_EQ(SummaryCount(batch.messages, "  failure " + std::to_string(number)), count)
        << number << " in\n"
        << batch.messages;
  }
  EXPECT_EQ(SummaryCount(batch.messages, "failed"), failed);
}

// The list on standard input, in UTF-8: lines ended by CR LF as Windows' tools write them,
// or by LF, or names separated by NUL bytes; the JSON lines name each folder in UTF-8.
TEST_F(WindowsBatchTest, ListOnStandardInput) {
  const std::vector<std::string> names = {"a", "b c", Unicode};
  MakeTree(dir, {{names[0], Input(Example("dead-end"))},
                 {names[1], Input(Example("chain"))},
                 {names[2], Input(Example("backward-step"))}});
  const struct {
    const char* what;
    const wchar_t* arguments;
    std::string list;
  } rows[] = {
      {"CR LF", L"--jsonl -", "a\r\nb c\r\n\r\n" + Unicode + "\r\na\r\n"},
      {"LF", L"--jsonl -", "a\nb c\n" + Unicode},
      {"NUL", L"-0 --jsonl -", std::string("a\0b c\0", 6) + Unicode + std::string("\0", 1)},
  };
  for (const auto& row : rows) {
    for (const std::string& name : names) {
      fs::remove(dir / Utf8Path(name) / "velk.out");
    }
    const Outcome outcome = RunProgram(VELK_BATCH_PROGRAM, row.arguments, dir, row.list);
    EXPECT_EQ(outcome.status, 0U) << row.what << ": " << outcome.messages;
    EXPECT_EQ(Lines(outcome.output),
              (std::set<std::string>{R"({"folder":"a","status":"solved","result":12})",
                                     R"({"folder":"b c","status":"solved","result":5})",
                                     "{\"folder\":\"" + Unicode +
                                         "\",\"status\":\"solved\",\"result\":600}"}))
        << row.what;
    EXPECT_EQ(ReadFile(dir / "a" / "velk.out"),
              ReadFile(fs::path(VELK_EXAMPLES) / "dead-end" / "velk.out"))
        << row.what;
    EXPECT_EQ(ReadFile(dir / Utf8Path(Unicode) / "velk.out"),
              ReadFile(fs::path(VELK_EXAMPLES) / "backward-step" / "velk.out"))
        << row.what;
    EXPECT_EQ(SummaryCount(outcome.messages, "folders"), 3) << row.what << "\n" << outcome.messages;
    EXPECT_EQ(SummaryCount(outcome.messages, "solved"), 3) << row.what;
  }
}

TEST_F(WindowsBatchTest, BadCommandLineAndOwnFilesThatFail) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  const struct {
    const wchar_t* arguments;
    DWORD status;
    const char* message;
  } rows[] = {
      {L"-j 0 a", 2, "usage: velk-batch"},
      {L"--shard 4/3 a", 2, "usage: velk-batch"},
      {L"--jsonl nowhere\\lines.jsonl a", 3, "nowhere\\lines.jsonl could not be created: "},
  };
  for (const auto& row : rows) {
    const Outcome outcome = RunProgram(VELK_BATCH_PROGRAM, row.arguments, dir);
    EXPECT_EQ(outcome.status, row.status) << fs::path(row.arguments);
    EXPECT_NE(outcome.messages.find(row.message), std::string::npos) << outcome.messages;
    EXPECT_FALSE(fs::exists(dir / "a" / "velk.out")) << fs::path(row.arguments);
  }
}

// /? alone asks for the help, as it does of cmd's own commands, and --version for the
// version: both on standard output, status 0, nothing solved; /? within a word, or after --,
// is a folder's name.
TEST_F(WindowsBatchTest, SlashQuestionIsTheHelp) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  const std::string help = batch::HelpText();
  const struct {
    const wchar_t* arguments;
    DWORD status;
    std::string output; // what standard output holds, or, for a failure, how it starts
  } rows[] = {
      {L"/?", 0, help},
      {L"a /?", 0, help},
      {L"--help", 0, help},
      {L"--version", 0, std::string("velk-batch ") + VELK_VERSION + "\n"},
      {L"/?x", 1, "/?x\tRuntime error 003 at 0000:"},
      {L"-- /?", 1, "/?\tRuntime error "},
  };
  for (const auto& row : rows) {
    const Outcome outcome = RunProgram(VELK_BATCH_PROGRAM, row.arguments, dir);
    EXPECT_EQ(outcome.status, row.status) << fs::path(row.arguments) << outcome.messages;
    if (row.status == 0) {
      EXPECT_EQ(outcome.output, row.output) << fs::path(row.arguments);
      EXPECT_EQ(outcome.messages, "") << fs::path(row.arguments);
    } else {
      EXPECT_EQ(outcome.output.rfind(row.output, 0), 0U) << outcome.output;
    }
    EXPECT_FALSE(fs::exists(dir / "a" / "velk.out")) << fs::path(row.arguments);
  }
}

// A folder that holds the --jsonl file is refused before the file is emptied, and a list line
// longer than 65536 bytes names no folder.
TEST_F(WindowsBatchTest, RefusedFolderAndLineLeaveEveryFileAsItWas) {
  fs::create_directories(dir / "a");
  const std::string input = Example("chain");
  WriteFile(dir / "a" / "velk.in", input);
  const Outcome refused = RunProgram(VELK_BATCH_PROGRAM, L"--jsonl a\\velk.in a", dir);
  EXPECT_EQ(refused.status, 3U) << refused.messages;
  EXPECT_NE(refused.messages.find("a/velk.in is the file of --jsonl a\\velk.in, not solved"),
            std::string::npos)
      << refused.messages;
  EXPECT_EQ(ReadFile(dir / "a" / "velk.in"), input);
  EXPECT_FALSE(fs::exists(dir / "a" / "velk.out"));
  const Outcome overlong =
      RunProgram(VELK_BATCH_PROGRAM, L"--jsonl -", dir, std::string(65537, 'y') + "\r\na\r\n");
  EXPECT_EQ(overlong.status, 3U) << overlong.messages;
  EXPECT_NE(overlong.messages.find("a line of the list is longer than 65536 bytes"),
            std::string::npos)
      << overlong.messages;
  EXPECT_EQ(SummaryCount(overlong.messages, "folders"), 1) << overlong.messages;
  EXPECT_EQ(SummaryCount(overlong.messages, "solved"), 1) << overlong.messages;
}

BOOL WINAPI TakeNoteOfInterrupt(DWORD /*event*/) { return TRUE; }

// Folders whose velk.out the test holds locked: their runs wait for the lock until the
// console's Ctrl-C ends them, as velk's interrupt ends a run, while the list is still
// coming. The test makes a console of its own, so that the Ctrl-C reaches only velk-batch
// and the test, which takes note of it and goes on.
TEST_F(WindowsBatchTest, InterruptEndsTheFoldersInProgressAndStartsNoOther) {
  FreeConsole();
  if (AllocConsole() == 0) {
    GTEST_SKIP() << "no console of the test's own to send Ctrl-C in (code " << GetLastError()
                 << ")";
  }
  ASSERT_NE(SetConsoleCtrlHandler(TakeNoteOfInterrupt, TRUE), 0);
  constexpr int Waiting = 3;
  constexpr int Later = 40;
  std::string list;
  std::vector<HANDLE> held;
  for (int i = 0; i < Waiting; ++i) {
    const fs::path folder = dir / ("waiting " + std::to_string(i));
    Input(Example("chain"), "older\r\n")(folder);
    const HANDLE result = CreateFileW((folder / "velk.out").c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(result, INVALID_HANDLE_VALUE);
    OVERLAPPED whole{};
    ASSERT_NE(LockFileEx(result, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole), 0);
    held.push_back(result);
    list += "waiting " + std::to_string(i) + "\r\n";
  }
  for (int i = 0; i < Later; ++i) {
    Input(Example("chain"))(dir / ("later " + std::to_string(i)));
    list += "later " + std::to_string(i) + "\r\n";
  }
  const Outcome outcome =
      RunProgram(VELK_BATCH_PROGRAM, L"-j " + std::to_wstring(Waiting), dir, list, [] {
        Sleep(700); // the list read, the waiting folders opened
        EXPECT_NE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), 0);
      });
  for (HANDLE result : held) {
    OVERLAPPED whole{};
    UnlockFileEx(result, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(result);
  }
  SetConsoleCtrlHandler(TakeNoteOfInterrupt, FALSE);
  FreeConsole();
  EXPECT_EQ(outcome.status, 255U) << outcome.messages;
  std::set<std::string> interrupted;
  for (int i = 0; i < Waiting; ++i) {
    EXPECT_EQ(ReadFile(dir / ("waiting " + std::to_string(i)) / "velk.out"), "older\r\n")
        << "the older result is kept";
    interrupted.insert("waiting " + std::to_string(i) + "\tInterrupted (255).");
  }
  EXPECT_EQ(Lines(outcome.output), interrupted);
  for (int i = 0; i < Later; ++i) {
    EXPECT_FALSE(fs::exists(dir / ("later " + std::to_string(i)) / "velk.out"))
        << "no folder starts after the interrupt";
  }
  EXPECT_EQ(SummaryCount(outcome.messages, "folders"), Waiting + Later) << outcome.messages;
  EXPECT_EQ(SummaryCount(outcome.messages, "  failure 255"), Waiting);
  EXPECT_EQ(SummaryCount(outcome.messages, "not started"), Later);
}

TEST(WindowsBatchSkips, TestsThatNeedPosix) {
  GTEST_SKIP() << "setpriv (folders that an unprivileged user may not search), FIFOs (a run "
                  "blocked in an open), pseudo-terminals (the progress line), /dev/full, sockets "
                  "and symbolic links as velk.in and velk.out, and a folder as the list have no "
                  "Windows counterpart that wine gives a test: those POSIX velk-batch tests are "
                  "left out of this build";
}

} // namespace
