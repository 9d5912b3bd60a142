// The library: runs on bytes in memory and in named folders, one after another on one
// Solver and at once on many threads, each exactly as velk would make it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "solver/places.h"
#include "solver/run.h"
#include "tests/support/files.h"
#include "tests/support/hard_inputs.h"
#include "tests/support/random_network.h"
#include "tests/support/report_line.h"
#include "velk/velk.h"

namespace {

namespace fs = std::filesystem;
namespace place = velk::place;

using support::ReadFile;
using support::WriteFile;

std::string Example(const std::string& name, const std::string& file) {
  return ReadFile(fs::path(VELK_EXAMPLES) / name / file).value();
}

// The descriptors this process holds open.
long Handles() {
  return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

// Whether a run on another thread ends within 10 s of its stop, as it must; a failure of the
// test if not, so that the test can release the run's wait rather than hang.
bool EndsSoon(const std::atomic<bool>& ended) {
  for (int tries = 0; tries < 1000 && !ended; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    ADD_FAILURE() << "the run did not end within 10 s of its stop";
  }
  return ended;
}

std::string ResultLine(const velk::Outcome& outcome) {
  return std::to_string(outcome.result) + "\r\n";
}

class LibraryTest : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/velk-library-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

TEST_F(LibraryTest, SolvesEveryExampleInMemoryAndInItsFolder) {
  velk::Solver solver; // one Solver for every run, in memory and in folders in turn
  for (const auto& entry : fs::directory_iterator(VELK_EXAMPLES)) {
    const std::string name = entry.path().filename();
    const velk::Outcome inMemory = solver.Solve(Example(name, "velk.in"));
    EXPECT_EQ(inMemory.number, 0) << name;
    EXPECT_STREQ(inMemory.report, "") << name;
    EXPECT_EQ(ResultLine(inMemory), Example(name, "velk.out")) << name;

    const fs::path folder = dir / name;
    fs::create_directory(folder);
    WriteFile(folder / "velk.in", Example(name, "velk.in"));
    const velk::Outcome inFolder = solver.SolveFolder(folder.c_str());
    EXPECT_EQ(inFolder.number, 0) << name;
    EXPECT_EQ(inFolder.result, inMemory.result) << name;
    EXPECT_EQ(ReadFile(folder / "velk.out"), Example(name, "velk.out")) << name;
  }
}

TEST_F(LibraryTest, FailuresInMemory) {
  const struct {
    const char* input;
    int number;
    velk::Place place;
  } rows[] = {
      {"1 x", 106, place::ReadCounts},
      {"1 1 1 5 1 2 1 3$", 106, place::ReadNode},
      {"1 1 1 99999999999", 106, place::ReadCapacity},
      {"-1 0 0", 201, place::CountLimit},
      {"1 0 0 1 203", 201, place::NodeLimit},
  };
  for (const auto& row : rows) {
    const velk::Outcome outcome = velk::Solve(row.input);
    EXPECT_EQ(outcome.number, row.number) << row.input;
    EXPECT_EQ(outcome.report, ReportLine(row.number, row.place)) << row.input;
    EXPECT_EQ(outcome.result, 0) << row.input;
  }
  // A solver that failed solves the next input as a fresh one would.
  velk::Solver solver;
  EXPECT_EQ(solver.Solve("1 1 1 5 1 2 1 x").number, 106);
  EXPECT_EQ(solver.Solve(Example("backward-step", "velk.in")).result, 600);
  EXPECT_EQ(velk::Solve("").result, 0);
  // No bytes at all: an empty input when there are none to read, a bad address otherwise.
  EXPECT_EQ(velk_solve(nullptr, 0, nullptr).number, 0);
  const velk::Outcome bad = velk_solve(nullptr, 5, nullptr);
  EXPECT_EQ(bad.number, 14);
  EXPECT_EQ(bad.report, ReportLine(14, place::ReadCounts));
}

TEST_F(LibraryTest, FailuresInAFolderKeepTheOlderResult) {
  const fs::path file = dir / "a-file";
  WriteFile(file, "");
  const struct {
    fs::path folder;
    int number;
    velk::Place place;
  } rows[] = {
      {dir / "missing", 3, place::EnterFolder},
      {file, 3, place::EnterFolder},
      {dir / "missing" / "deeper", 3, place::EnterFolder},
      {dir, 2, place::OpenInput},
  };
  for (const auto& row : rows) {
    const velk::Outcome outcome = velk::SolveFolder(row.folder.c_str());
    EXPECT_EQ(outcome.number, row.number) << row.folder;
    EXPECT_EQ(outcome.report, ReportLine(row.number, row.place)) << row.folder;
  }
  WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 x");
  WriteFile(dir / "velk.out", "older\r\n");
  const velk::Outcome outcome = velk_solve_folder(dir.c_str(), nullptr);
  EXPECT_EQ(outcome.number, 106);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(ReadFile(dir / "velk.out"), "older\r\n");
  // No further file can be opened: the lowest free descriptor is the limit.
  const int lowest = dup(STDIN_FILENO);
  close(lowest);
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
  rlimit low = was;
  low.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const velk::Outcome exhausted = velk_solve_folder(dir.c_str(), nullptr);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
  EXPECT_EQ(exhausted.number, 4);
  EXPECT_EQ(exhausted.report, ReportLine(4, place::EnterFolder));
  EXPECT_EQ(ReadFile(dir / "velk.out"), "older\r\n");
  // A run that solved, then could not write its result: the result is 0 all the same.
  WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
  fs::remove(dir / "velk.out");
  fs::create_directory(dir / "velk.out");
  const velk::Outcome unwritten = velk_solve_folder(dir.c_str(), nullptr);
  EXPECT_EQ(unwritten.number, 5);
  EXPECT_EQ(unwritten.report, ReportLine(5, place::CreateOutput));
  EXPECT_EQ(unwritten.result, 0);
}

// A folder path far past the 79 characters of a bound name, and past the longest path the
// system takes in one call: 50 folders of 100 bytes each, made one in the other.
TEST_F(LibraryTest, FoldersOfAnyPathLength) {
  std::string folder = dir;
  int at = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < 50; ++level) {
    const std::string name(100, static_cast<char>('a' + level % 26));
    ASSERT_EQ(mkdirat(at, name.c_str(), 0700), 0);
    const int inner = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    at = inner;
    folder += "/" + name;
    if (level == 11) {
      WriteFile(fs::path(folder) / "velk.in", Example("dead-end", "velk.in"));
      const velk::Outcome outcome = velk::SolveFolder(folder.c_str());
      EXPECT_EQ(outcome.number, 0);
      EXPECT_EQ(ReadFile(fs::path(folder) / "velk.out"), Example("dead-end", "velk.out"));
    }
  }
  ASSERT_GT(folder.size(), 5000U);
  const std::string input = Example("backward-step", "velk.in");
  const int in = openat(at, "velk.in", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in);
  // The path from here, as velk-batch is given it in a list, and the path from the root.
  const std::string relative = fs::relative(dir).string() + folder.substr(dir.string().size());
  EXPECT_EQ(velk::SolveFolder(relative.c_str()).result, 600);
  const velk::Outcome outcome = velk::SolveFolder(folder.c_str());
  EXPECT_EQ(outcome.number, 0);
  EXPECT_EQ(outcome.result, 600);
  char result[16] = {};
  const int out = openat(at, "velk.out", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(read(out, result, sizeof result), 5);
  close(out);
  EXPECT_STREQ(result, "600\r\n");
  // A name longer than a folder's name may be fails with the system's number for it.
  EXPECT_EQ(velk::SolveFolder((folder + "/" + std::string(300, 'x')).c_str()).number, 36);
  close(at);
  const fs::path symlinkLoop = dir / "loop";
  fs::create_directory_symlink("loop", symlinkLoop);
  EXPECT_EQ(velk::SolveFolder((symlinkLoop / "x").c_str()).number, 40);
}

TEST_F(LibraryTest, AStopEndsTheRunAsTheInterruptDoes) {
  const int stop = 1;
  const velk::Outcome inMemory = velk_solve("1 1 1 5 1 2 1 3", 15, &stop);
  EXPECT_EQ(inMemory.number, 255);
  EXPECT_STREQ(inMemory.report, "");
  WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
  WriteFile(dir / "velk.out", "older\r\n");
  EXPECT_EQ(velk::SolveFolder(dir.c_str(), &stop).number, 255);
  EXPECT_EQ(ReadFile(dir / "velk.out"), "older\r\n");
  const int going = 0;
  EXPECT_EQ(velk::Solve("1 1 1 5 1 2 1 3", &going).result, 5);
}

// Many threads, each with a Solver of its own, solve random networks at once; every result
// is the one the same network gives alone.
TEST_F(LibraryTest, ThreadsSolveAtOnce) {
  std::mt19937 random(1712);
  std::vector<std::string> inputs;
  std::vector<velk::Outcome> alone;
  for (int n = 0; n < 64; ++n) {
    const auto shape = static_cast<support::Shape>(n % support::ShapeCount);
    inputs.push_back(support::InputText(support::RandomNetwork(random, shape)));
    alone.push_back(velk::Solve(inputs.back()));
  }
  constexpr int Threads = 8;
  std::atomic<int> disagreements = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      velk::Solver solver;
      for (std::size_t n = static_cast<std::size_t>(t); n < inputs.size() * 4; n += Threads) {
        const velk::Outcome outcome = solver.Solve(inputs[n % inputs.size()]);
        const velk::Outcome& expected = alone[n % inputs.size()];
        if (outcome.number != expected.number || outcome.result != expected.result) {
          ++disagreements;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(disagreements, 0);
}

// The system beneath a run whose writes wait for a signal, and which tells when it asks for
// the lock of its result file.
struct Gate {
  std::atomic<bool> claimed = false;   // the run holds velk.out
  std::atomic<bool> waiting = false;   // another run asks for it
  std::atomic<bool> holdWrite = false; // this run's write waits until the other asks
};

int GatedOpen(void* /*context*/, int folder, const char* path, platform::Opening opening,
              const int* stop) {
  return platform::systemCalls.open(nullptr, folder, path, opening, stop);
}
ssize_t GatedRead(void* /*context*/, int handle, void* bytes, std::size_t count, const int* stop) {
  return platform::systemCalls.read(nullptr, handle, bytes, count, stop);
}
ssize_t GatedWrite(void* context, int handle, const void* bytes, std::size_t count,
                   const int* stop) {
  const Gate& gate = *static_cast<Gate*>(context);
  while (gate.holdWrite && !gate.waiting) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (gate.holdWrite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the other one waits
  }
  return platform::systemCalls.write(nullptr, handle, bytes, count, stop);
}
int GatedClose(void* /*context*/, int handle) {
  return platform::systemCalls.close(nullptr, handle);
}
int GatedClaim(void* context, int handle, const int* stop) {
  Gate& gate = *static_cast<Gate*>(context);
  gate.waiting = true;
  const int result = platform::systemCalls.claim(nullptr, handle, stop);
  gate.claimed = true;
  return result;
}
std::int16_t GatedErrorNumber(void* /*context*/, platform::Operation operation, int error) {
  return platform::systemCalls.errorNumber(nullptr, operation, error);
}
const platform::SystemCalls gatedCalls = {GatedOpen,  GatedRead,  GatedWrite,
                                          GatedClose, GatedClaim, GatedErrorNumber};

// Two runs of one process in one folder, as two threads: the first one's write held back
// until the second, started with another velk.in, asks for velk.out. The second waits for
// the first to close it, then writes its own whole result.
TEST_F(LibraryTest, OverlappingRunsOnThreadsEachLeaveAWholeResult) {
  WriteFile(dir / "velk.in", Example("chain", "velk.in"));
  WriteFile(dir / "velk.out", "older\r\n");
  Gate firstGate;
  firstGate.holdWrite = true;
  Gate secondGate;
  auto firstRun = std::make_unique<velk::Run>();
  auto secondRun = std::make_unique<velk::Run>();
  std::thread first([&] {
    velk::RunProgramInFolder(*firstRun, {&gatedCalls, &firstGate, platform::CurrentFolder, nullptr},
                             dir.c_str());
  });
  while (!firstGate.claimed) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  WriteFile(dir / "velk.in", Example("arc-into-source", "velk.in"));
  std::thread second([&] {
    while (!firstGate.waiting) {
    }
    velk::RunProgramInFolder(
        *secondRun, {&gatedCalls, &secondGate, platform::CurrentFolder, nullptr}, dir.c_str());
  });
  // The first run's write goes out once the second asks for the file.
  while (!secondGate.waiting) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  firstGate.waiting = true;
  first.join();
  second.join();
  EXPECT_EQ(firstRun->ExitStatus(), 0);
  EXPECT_EQ(secondRun->ExitStatus(), 0);
  EXPECT_EQ(ReadFile(dir / "velk.out"), "30001\r\n");
}

// A stop ends a run that waits for another run's velk.out.
TEST_F(LibraryTest, AStopEndsTheWaitForTheResultFile) {
  WriteFile(dir / "velk.in", Example("chain", "velk.in"));
  WriteFile(dir / "velk.out", "older\r\n");
  int holder = open((dir / "velk.out").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  int stop = 0;
  velk::Outcome outcome{};
  const auto before = Handles();
  std::atomic<bool> ended = false;
  std::thread run([&] {
    outcome = velk::SolveFolder(dir.c_str(), &stop);
    ended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
  if (!EndsSoon(ended)) {
    close(holder); // the run then takes the lock and ends
    holder = -1;
  }
  run.join();
  EXPECT_EQ(Handles(), before - (holder < 0 ? 1 : 0)); // the run's velk.out and folder closed
  close(holder);
  EXPECT_EQ(outcome.number, 255);
  EXPECT_EQ(ReadFile(dir / "velk.out"), "older\r\n"); // never emptied
}

// The system beneath a run whose stop comes at its claim of velk.out: just before the claim
// looks at it, or just after the claim has emptied the file.
struct StopAtClaim {
  bool afterEmptying;
  int stop = 0;
};

int StopAtClaimOpen(void* /*context*/, int folder, const char* path, platform::Opening opening,
                    const int* stop) {
  return platform::systemCalls.open(nullptr, folder, path, opening, stop);
}
ssize_t StopAtClaimRead(void* /*context*/, int handle, void* bytes, std::size_t count,
                        const int* stop) {
  return platform::systemCalls.read(nullptr, handle, bytes, count, stop);
}
ssize_t StopAtClaimWrite(void* /*context*/, int handle, const void* bytes, std::size_t count,
                         const int* stop) {
  return platform::systemCalls.write(nullptr, handle, bytes, count, stop);
}
int StopAtClaimClose(void* /*context*/, int handle) {
  return platform::systemCalls.close(nullptr, handle);
}
int StopAtClaimClaim(void* context, int handle, const int* stop) {
  auto& at = *static_cast<StopAtClaim*>(context);
  if (!at.afterEmptying) {
    __atomic_store_n(&at.stop, 1, __ATOMIC_RELAXED);
  }
  const int result = platform::systemCalls.claim(nullptr, handle, stop);
  __atomic_store_n(&at.stop, 1, __ATOMIC_RELAXED);
  return result;
}
const platform::SystemCalls stopAtClaimCalls = {StopAtClaimOpen,  StopAtClaimRead,
                                                StopAtClaimWrite, StopAtClaimClose,
                                                StopAtClaimClaim, platform::ErrnoNumber};

// A stop before velk.out is emptied ends the run with the older result; once it is emptied,
// the stop is too late and the new result is written whole. A velk.out that is empty
// already, or that the run creates, has nothing to keep: a stop at its claim is too late.
TEST_F(LibraryTest, AStopNeverLeavesTheResultFileEmpty) {
  const struct {
    const char* older; // nullptr: no velk.out
    bool afterEmptying;
    int number;
    const char* result;
  } rows[] = {
      {"older\r\n", false, 255, "older\r\n"},
      {"older\r\n", true, 0, "5\r\n"},
      {"", false, 0, "5\r\n"},
      {nullptr, false, 0, "5\r\n"},
  };
  for (const auto& row : rows) {
    const std::string name = std::string(row.older == nullptr ? "none" : row.older) +
                             (row.afterEmptying ? ", after emptying" : ", before");
    WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
    fs::remove(dir / "velk.out");
    if (row.older != nullptr) {
      WriteFile(dir / "velk.out", row.older);
    }
    StopAtClaim at{row.afterEmptying};
    auto run = std::make_unique<velk::Run>();
    velk::RunProgramInFolder(*run, {&stopAtClaimCalls, &at, platform::CurrentFolder, &at.stop},
                             dir.c_str());
    EXPECT_EQ(run->ExitStatus(), row.number) << name;
    EXPECT_STREQ(run->ReportLine(), "") << name;
    EXPECT_EQ(ReadFile(dir / "velk.out"), row.result) << name;
  }
}

// A stop ends a run that waits for the other end of a FIFO (a velk.in that no program
// writes, a velk.out that no program reads) or for a terminal that nobody types at, as soon
// after it as a step of the wait; the files stay as they are.
TEST_F(LibraryTest, AStopEndsTheWaitForAFifoOrATerminal) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string device = ptsname(terminal);
  const struct {
    const char* name;
    const char* file;
    bool typed; // the terminal, else a FIFO
  } rows[] = {{"a FIFO as velk.in", "velk.in", false},
              {"a FIFO as velk.out", "velk.out", false},
              {"a terminal as velk.in", "velk.in", true}};
  for (const auto& row : rows) {
    const bool typed = row.typed;
    fs::remove(dir / "velk.in");
    fs::remove(dir / "velk.out");
    WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
    fs::remove(dir / row.file);
    if (typed) {
      fs::create_symlink(device, dir / row.file);
    } else {
      ASSERT_EQ(mkfifo((dir / row.file).c_str(), 0600), 0);
    }
    int stop = 0;
    velk::Outcome outcome{};
    std::atomic<bool> ended = false;
    std::thread run([&] {
      outcome = velk::SolveFolder(dir.c_str(), &stop);
      ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ended) << row.name << ": the run did not wait";
    __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
    int release = -1;
    if (!EndsSoon(ended)) {
      // Releases the wait: an input and its end, or a reader that stays till the run is over.
      if (typed) {
        EXPECT_EQ(write(terminal, "0\n\x04", 3), 3);
      } else if (std::string(row.file) == "velk.in") {
        release = open((dir / row.file).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(write(release, "0", 1), 1);
        close(release);
      } else {
        release = open((dir / row.file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      }
    }
    run.join();
    close(release);
    EXPECT_EQ(outcome.number, 255) << row.name;
    EXPECT_EQ(outcome.result, 0) << row.name;
    EXPECT_STREQ(outcome.report, "") << row.name;
    if (!typed) {
      EXPECT_EQ(fs::status(dir / row.file).type(), fs::file_type::fifo) << row.name;
    }
  }
  close(terminal);
}

} // namespace
