// The built program, run in a fresh temporary folder for every case.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "solver/places.h"
#include "tests/support/files.h"
#include "tests/support/hard_inputs.h"
#include "tests/support/other_user.h"
#include "tests/support/plain_search.h"
#include "tests/support/report_line.h"

namespace {

namespace fs = std::filesystem;

// Must stay equal to the number spelled out in the words of AsNobody, or the chown below would
// give the file to another user.
constexpr uid_t Nobody = 65534; // the user AsNobody runs the program as

using support::ReadFile;
using support::WriteFile;

struct Outcome {
  int status; // the exit status, or -1 when a signal ended the program
  std::string standardOutput;
  int signal = 0; // the signal that ended the program, if one did
};

class ProgramTest : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/velk-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  // Symbolic links are removed themselves and not followed, so links to /dev/full or /dev/zero
  // leave the devices alone.
  void TearDown() override { fs::remove_all(dir); }

  // Closed gives the program no descriptor 1 at all; Full gives one whose writes fail with ENOSPC,
  // and BrokenPipe one whose writes fail with EPIPE.
  enum class Output { Pipe, Closed, Full, BrokenPipe };

  // Starts the program in the folder behind the words of `prefix` (a command that runs it),
  // its standard output a pipe to read, or as `where` says.
  pid_t Start(int& output, const std::vector<std::string>& prefix = {},
              Output where = Output::Pipe) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    std::vector<std::string> words = prefix;
    std::istringstream emulator(VELK_EMULATOR);
    for (std::string word; emulator >> word;) {
      words.push_back(word);
    }
    words.push_back(program);
    const pid_t child = fork();
    if (child == 0) {
      if (where == Output::Full) {
        dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
      } else if (where == Output::Closed) {
        close(STDOUT_FILENO);
      } else {
        dup2(pipeEnds[1], STDOUT_FILENO);
      }
      close(pipeEnds[0]);
      close(pipeEnds[1]);
      if (chdir(dir.c_str()) != 0) {
        _exit(126);
      }
      std::vector<char*> argv;
      for (std::string& word : words) {
        argv.push_back(word.data());
      }
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(pipeEnds[1]);
    output = pipeEnds[0];
    if (where == Output::BrokenPipe) {
      close(output); // nobody reads: a write to it fails
      output = open("/dev/null", O_RDONLY);
    }
    return child;
  }

  // Waits for the program to end, at most 20 s, so that no test can hang; a program still
  // running then is killed and the outcome's status is -1.
  static Outcome Finish(pid_t child, int output) {
    Outcome outcome{-1, ""};
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 2000 && ended == 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ended = waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
      ADD_FAILURE() << "the program did not end within 20 s";
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    } else if (WIFEXITED(status)) {
      outcome.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      outcome.signal = WTERMSIG(status);
    }
    char bytes[256];
    for (ssize_t got; (got = read(output, bytes, sizeof bytes)) > 0;) {
      outcome.standardOutput.append(bytes, static_cast<std::size_t>(got));
    }
    close(output);
    return outcome;
  }

  Outcome Run(const std::vector<std::string>& prefix = {}, Output where = Output::Pipe) {
    int output = -1;
    const pid_t child = Start(output, prefix, where);
    return Finish(child, output);
  }

  // Runs the program from a shell that first runs `command`.
  static std::vector<std::string> After(const std::string& command) {
    return {"sh", "-c", command + "; exec \"$0\" \"$@\""};
  }

  // Whether the program runs under an emulator: its stack is then the emulator's.
  static bool Emulated() {
    return std::string_view(VELK_EMULATOR).find_first_not_of(' ') != std::string_view::npos;
  }

  // Changing user and group takes root, and the folder must let the user in, so a test calls
  // OpenToNobody before it runs with these words.
  static const std::vector<std::string>& AsNobody() {
    static const std::vector<std::string> words = {"setpriv", "--reuid=65534", "--regid=65534",
                                                   "--clear-groups"};
    return words;
  }

  // Waits until the program sleeps in a kernel function whose name holds `function`.
  static bool WaitsIn(pid_t child, const std::string& function) {
    const std::string wchan = "/proc/" + std::to_string(child) + "/wchan";
    // Gives up after 500 tries of 10 ms, 5 s. False can also mean that the kernel hides the name,
    // which is why the callers skip the test then and do not fail it.
    for (int tries = 0; tries < 500; ++tries) {
      if (ReadFile(wchan).value_or("").find(function) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Lets an unprivileged user into the folder, and runs the program from a copy in it that
  // the user may reach; why the system cannot run the program as one, or "".
  std::string OpenToNobody() {
    fs::permissions(dir, fs::perms::all);
    if (!Found("setpriv") || geteuid() != 0) {
      return "setpriv is not installed or this is not root: cannot run as an unprivileged user";
    }
    const std::string outOfReach = support::EmulatorOutOfReach(VELK_EMULATOR);
    if (!outOfReach.empty()) {
      return outOfReach;
    }
    program = support::CopyForOthers(VELK_PROGRAM, dir / "program");
    return program.empty() ? "the program cannot be copied into the folder" : "";
  }

  static bool Found(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
  }

  fs::path dir;
  std::string program = VELK_PROGRAM; // the program that Start runs
};

TEST_F(ProgramTest, SolvesEveryExample) {
  // Counted so that an empty examples folder cannot pass as a success.
  int examples = 0;
  for (const auto& example : fs::directory_iterator(VELK_EXAMPLES)) {
    ++examples;
    const std::string name = example.path().filename();
    // Without this, a run that wrote nothing could be judged by the result of the example before
    // it.
    fs::remove_all(dir / "velk.out");
    fs::copy_file(example.path() / "velk.in", dir / "velk.in",
                  fs::copy_options::overwrite_existing);
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 0) << name;
    EXPECT_EQ(outcome.standardOutput, "") << name;
    EXPECT_EQ(ReadFile(dir / "velk.out"), ReadFile(example.path() / "velk.out")) << name;
  }
  EXPECT_GE(examples, 9);
}

// The generator's inputs (bench/): the hardest ones for the search and those of the
// benchmark, 20 MB of numbers among them. Each row is the velk.out that the x86-64 build
// writes; a build for any processor, little- or big-endian, with or without the reader's
// windows, must write the same bytes.
TEST_F(ProgramTest, GeneratedInputsGiveTheResultsOfTheX86Build) {
  const struct {
    const char* name;
    const char* result;
  } rows[] = {
      {"many-numbers", "1061\r\n"},      {"clique-of-dead-ends", "30000\r\n"},
      {"dense-dead-ends", "30000\r\n"},  {"routes-one-by-one", "29898\r\n"},
      {"dead-ends", "30000\r\n"},        {"arc-into-source", "30001\r\n"},
      {"decimal-lists", "30000\r\n"},    {"mixed-forms", "30000\r\n"},
      {"long-texts", "30000\r\n"},       {"long-texts-20mb", "30000\r\n"},
      {"dead-end-clique", "30000\r\n"},  {"parallel-routes", "29850\r\n"},
      {"arcs-into-source", "30000\r\n"}, {"dense-layers", "30000\r\n"},
      {"parallel-fill", "29898\r\n"},    {"dead-pairs", "30000\r\n"},
      {"chain-behind", "30000\r\n"},     {"dead-end-bottleneck", "30000\r\n"},
      {"shifting-routes", "30000\r\n"},  {"leaf-rim", "195\r\n"},
      {"nested-dead", "2\r\n"},          {"unused-dead", "3\r\n"},
  };
  const std::string generate = std::string(VELK_EMULATOR) + " " + VELK_GENERATE;
  // Without a name, the generator lists its inputs, one a line, each name before its shape.
  std::vector<std::string> listed;
  FILE* const list = popen(generate.c_str(), "r");
  ASSERT_NE(list, nullptr);
  for (char line[256]; std::fgets(line, sizeof line, list) != nullptr;) {
    std::istringstream words(line);
    words >> listed.emplace_back();
  }
  ASSERT_EQ(pclose(list), 0);
  std::vector<std::string> recorded;
  for (const auto& row : rows) {
    recorded.emplace_back(row.name);
  }
  EXPECT_EQ(listed, recorded) << "every input of the generator has its row here";

  for (const auto& row : rows) {
    fs::remove_all(dir / "velk.out");
    const std::string write = generate + " " + row.name + " > '" + (dir / "velk.in").string() + "'";
    ASSERT_EQ(std::system(write.c_str()), 0) << row.name;
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 0) << row.name;
    EXPECT_EQ(outcome.standardOutput, "") << row.name;
    EXPECT_EQ(ReadFile(dir / "velk.out"), std::string(row.result)) << row.name;
  }
}

// Every form a number text may take, each writing the same value.
enum class Form { Decimal, LeadingZeros, Hexadecimal, Signed, Wrapped, Mixed };
constexpr Form Forms[] = {Form::Decimal, Form::LeadingZeros, Form::Hexadecimal,
                          Form::Signed,  Form::Wrapped,      Form::Mixed};

// The text of a number between 0 and 32767 in `form`, the details picked at random; Wrapped
// adds a multiple of 65536, which a number stored by its low 16 bits does not see.
std::string NumberText(long long number, Form form, std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  if (form == Form::Mixed) {
    form = Forms[pick(5)];
  }
  char text[40];
  switch (form) {
  case Form::LeadingZeros:
    std::snprintf(text, sizeof text, "%0*lld", 6 + pick(20), number);
    break;
  case Form::Hexadecimal:
    std::snprintf(text, sizeof text, pick(2) == 0 ? "$%0*llX" : "$%0*llx", pick(4), number);
    break;
  case Form::Signed:
    if (number == 0) {
      std::snprintf(text, sizeof text, "%s", pick(2) == 0 ? "-0" : "-$0");
    } else {
      std::snprintf(text, sizeof text, pick(2) == 0 ? "+%lld" : "+$%llX", number);
    }
    break;
  case Form::Wrapped: {
    const long long wrapped = number + 65536LL * (pick(65535) - 32767);
    if (pick(2) == 0) {
      std::snprintf(text, sizeof text, "%lld", wrapped);
    } else { // eight digits of $ hexadecimal are the 32-bit pattern, negatives included
      std::snprintf(text, sizeof text, "$%X", static_cast<unsigned>(wrapped & 0xFFFFFFFF));
    }
    break;
  }
  default:
    std::snprintf(text, sizeof text, "%lld", number);
  }
  return text;
}

// The numbers as a velk.in in one form, with every separator between them.
std::string TextInForm(const std::vector<long long>& numbers, Form form, std::mt19937& random) {
  static const char* const separators[] = {" ", " ", "  ", "\t", "\n", "\r\n", " \r\n\n"};
  std::string text;
  for (const long long number : numbers) {
    text += NumberText(number, form, random);
    text += separators[random() % std::size(separators)];
  }
  return text;
}

// What the plain search writes for these numbers.
std::string PlainResult(const std::vector<long long>& numbers) {
  const plain::Result expected = plain::Solve(numbers);
  return std::to_string(expected.flow[static_cast<std::size_t>(expected.sink)]) + "\r\n";
}

// Arc lists of every length, from 1 up to 32767 numbers, whatever the path that reads them
// (one by one below 8, by windows, and marked once each from 406 on), from a first vertex in
// each word of the vertex sets, to node 202, the sink when the groups fill the tables: the
// only route, unlimited.
TEST_F(ProgramTest, ListsOfEveryLengthFromEveryWordReachTheLastNode) {
  for (const int first : {1, 62, 63, 64, 126, 127, 128, 190, 191, 192, 200}) {
    for (const int length : {1, 7, 8, 9, 63, 64, 405, 406, 407, 1000, 32767}) {
      std::vector<long long> numbers = {first, 0, 201 - first};
      for (int v = 1; v < first; ++v) {
        numbers.push_back(0);
      }
      numbers.push_back(length);
      numbers.insert(numbers.end(), static_cast<std::size_t>(length), 202);
      WriteFile(dir / "velk.in", support::InputText(numbers));
      const Outcome outcome = Run();
      EXPECT_EQ(outcome.status, 0) << first << " " << length;
      EXPECT_EQ(ReadFile(dir / "velk.out"), "30000\r\n") << first << " " << length;
    }
  }
}

// Random networks whose arc lists take every path of the reader, in every form a number may
// take, read by the program as built (the reader it takes on this processor) and solved
// alike by the plain search. The wide rows fill the tables (the sink is node 202) and draw
// each list from a few nodes of every word of the vertex sets, repeated along the list: the
// lists start from and lead to vertices in each word, and routes step back across words.
TEST_F(ProgramTest, LongArcListsAgreeWithThePlainSearch) {
  struct Range {
    int low, high;
  };
  const struct {
    const char* name;
    Range first, middle, last; // group sizes; a last group of {0, 0} fills the tables
    bool fewTargets; // each list repeats a few nodes of any word; else any node up to the sink
    int rounds;      // each form in turn
  } rows[] = {
      {"small groups", {1, 4}, {1, 6}, {1, 4}, false, 18},
      {"a wide middle group", {1, 3}, {186, 195}, {0, 0}, true, 12},
      {"a wide first group", {150, 190}, {2, 10}, {0, 0}, true, 12},
      {"groups across the word bounds", {60, 68}, {60, 68}, {0, 0}, true, 12},
  };
  std::mt19937 random(2027);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto within = [&](Range range) { return range.low + pick(range.high - range.low + 1); };
  // A node of a random word of the vertex sets, the last node (202) one time in eight.
  const auto anyWord = [&] {
    if (pick(8) == 0) {
      return 202;
    }
    const int word = pick(4);
    const int lowest = std::max(1, 64 * word);
    const int highest = std::min(203, 64 * word + 63);
    return lowest + pick(highest - lowest + 1) - 1;
  };
  for (const auto& row : rows) {
    for (int round = 0; round < row.rounds; ++round) {
      const int first = within(row.first);
      const int middle = within(row.middle);
      const int last = row.last.high == 0 ? 201 - first - middle : within(row.last);
      std::vector<long long> numbers = {first, middle, last};
      for (int v = 0; v < middle; ++v) {
        numbers.push_back(1 + pick(60));
      }
      for (int v = 0; v < first + middle; ++v) {
        const int kind = pick(3);
        const int count = kind == 0 ? pick(8) : kind == 1 ? 8 + pick(398) : 406 + pick(800);
        std::vector<int> targets;
        for (int t = 1 + pick(6); t > 0; --t) {
          targets.push_back(anyWord());
        }
        const auto target = [&] {
          return row.fewTargets ? targets[random() % targets.size()]
                                : 1 + pick(first + middle + last + 1);
        };
        numbers.push_back(count);
        for (int arc = 0; arc < count; ++arc) {
          numbers.push_back(target());
        }
      }
      const Form form = Forms[static_cast<std::size_t>(round) % std::size(Forms)];
      WriteFile(dir / "velk.in", TextInForm(numbers, form, random));
      const Outcome outcome = Run();
      EXPECT_EQ(outcome.status, 0) << row.name << ", round " << round;
      EXPECT_EQ(ReadFile(dir / "velk.out"), PlainResult(numbers))
          << row.name << ", round " << round;
    }
  }
}

// The benchmark's largest input, 21 MB of 4.6 million numbers in lists of 32767.
TEST_F(ProgramTest, TheBenchmarksLargestInputAgreesWithThePlainSearch) {
  const support::WrittenInput input = support::ManyNumbers();
  WriteFile(dir / "velk.in", input.text);
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(ReadFile(dir / "velk.out"), PlainResult(input.numbers));
}

// The older file is emptied in place: the same file, with its own mode.
TEST_F(ProgramTest, ALongerOlderResultFileIsReplaced) {
  WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
  WriteFile(dir / "velk.out", "an older and much longer result\r\n");
  ASSERT_EQ(chmod((dir / "velk.out").c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat((dir / "velk.out").c_str(), &before), 0);
  EXPECT_EQ(Run().status, 0);
  EXPECT_EQ(ReadFile(dir / "velk.out"), "5\r\n");
  struct stat after {};
  ASSERT_EQ(stat((dir / "velk.out").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
}

// A chain through every vertex, 1, 2, ..., 203: the search goes 203 levels deep, and the
// machine's stack does not grow with them: 22 KiB in all are enough for the run.
TEST_F(ProgramTest, TheDeepestSearchNeedsLittleStack) {
  if (!Found("prlimit")) {
    GTEST_SKIP() << "prlimit is not installed";
  }
  if (Emulated()) {
    GTEST_SKIP() << "the emulator gives the program a stack of its own, whatever the limit";
  }
  std::string chain = "1 199 1";
  for (int middle = 0; middle < 199; ++middle) {
    chain += " 30000";
  }
  for (int node = 2; node <= 201; ++node) { // the first vertex, then each middle one
    chain += " 1 " + std::to_string(node);
  }
  WriteFile(dir / "velk.in", chain);
  const Outcome outcome = Run({"prlimit", "--stack=22528"});
  EXPECT_EQ(outcome.status, 0) << outcome.standardOutput;
  EXPECT_EQ(ReadFile(dir / "velk.out"), "30000\r\n");
}

TEST_F(ProgramTest, FailuresBeforeTheResultKeepTheOldResultFile) {
  // The directory row fails at ReadCounts and not at OpenInput, as a directory can be opened for
  // reading and the read then gives EISDIR. 100 + 100 + 2 is 202 vertices, one more than the 201
  // of the chain above, which are accepted.
  const struct {
    const char* name;
    const char* input; // nullptr: no velk.in; "/": velk.in is a directory
    int status;
    velk::Place place;
  } rows[] = {
      {"missing input", nullptr, 2, velk::place::OpenInput},
      {"input is a directory", "/", 5, velk::place::ReadCounts},
      {"invalid count", "1 one 1", 106, velk::place::ReadCounts},
      {"invalid node number", "1 1 1 5 1 2 1 3.0", 106, velk::place::ReadNode},
      {"too many vertices", "100 100 2", 201, velk::place::CountLimit},
      {"node number past the tables", "1 0 0 1 203", 201, velk::place::NodeLimit},
  };
  for (const auto& row : rows) {
    // remove_all, since the row before may have left a directory here. For the missing input
    // nothing is put in its place.
    fs::remove_all(dir / "velk.in");
    // The null test must come first: a std::string cannot be made from a null pointer.
    if (row.input != nullptr && std::string(row.input) == "/") {
      fs::create_directory(dir / "velk.in");
    } else if (row.input != nullptr) {
      WriteFile(dir / "velk.in", row.input);
    }
    WriteFile(dir / "velk.out", "kept\r\n");
    const Outcome outcome = Run();
    EXPECT_EQ(outcome.status, row.status) << row.name;
    EXPECT_EQ(outcome.standardOutput, ReportLine(row.status, row.place)) << row.name;
    // The line keeps its length whether the number has one digit, as 2, or three, as 201.
    EXPECT_EQ(outcome.standardOutput.size(), 33U) << row.name;
    EXPECT_EQ(ReadFile(dir / "velk.out"), "kept\r\n") << row.name;
  }
}

TEST_F(ProgramTest, ResultFileThatCannotBeWritten) {
  WriteFile(dir / "velk.in", "0 0 0");
  fs::create_directory(dir / "velk.out");
  Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.standardOutput, ReportLine(5, velk::place::CreateOutput));

  fs::remove(dir / "velk.out");
  // Opening /dev/full succeeds and writing to it gives ENOSPC, so the failure comes at CloseOutput
  // and not at CreateOutput as with the directory.
  fs::create_symlink("/dev/full", dir / "velk.out");
  outcome = Run();
  EXPECT_EQ(outcome.status, 101);
  EXPECT_EQ(outcome.standardOutput, ReportLine(101, velk::place::CloseOutput));
}

TEST_F(ProgramTest, ReadOnlyResultFileAsAnUnprivilegedUser) {
  if (const std::string why = OpenToNobody(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  WriteFile(dir / "velk.in", "0 0 0");
  WriteFile(dir / "velk.out", "kept\r\n");
  ASSERT_EQ(chown((dir / "velk.out").c_str(), Nobody, Nobody), 0);
  fs::permissions(dir / "velk.out",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Outcome outcome = Run(AsNobody());
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.standardOutput, ReportLine(5, velk::place::CreateOutput));
  EXPECT_EQ(ReadFile(dir / "velk.out"), "kept\r\n");
}

TEST_F(ProgramTest, InterruptWhileWaitingForTheInput) {
  const struct {
    const char* name;
    bool writerOpen; // the FIFO has a writer, so the program waits in a read, not the open
  } rows[] = {{"at the open", false}, {"in a read", true}};
  for (const auto& row : rows) {
    fs::remove_all(dir / "velk.in");
    ASSERT_EQ(mkfifo((dir / "velk.in").c_str(), 0600), 0);
    int output = -1;
    const pid_t child = Start(output);
    int writer = -1;
    if (row.writerOpen) {
      writer = open((dir / "velk.in").c_str(), O_WRONLY); // returns once the program opened it
      ASSERT_GE(writer, 0);
      ASSERT_EQ(write(writer, "1 1", 3), 3);
    }
    if (!WaitsIn(child, "poll")) {
      kill(child, SIGKILL);
      Finish(child, output);
      GTEST_SKIP() << "the kernel does not show where the program waits (" << row.name << ")";
    }
    kill(child, SIGINT);
    const Outcome outcome = Finish(child, output);
    if (writer >= 0) {
      close(writer);
    }
    EXPECT_EQ(outcome.status, 255) << row.name;
    EXPECT_EQ(outcome.standardOutput, "") << row.name;
    EXPECT_FALSE(fs::exists(dir / "velk.out")) << row.name;
  }
}

TEST_F(ProgramTest, UnreadableInputAndUnwritableFolderAsAnUnprivilegedUser) {
  if (const std::string why = OpenToNobody(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  WriteFile(dir / "velk.in", "0 0 0");
  fs::permissions(dir / "velk.in", fs::perms::none);
  Outcome outcome = Run(AsNobody());
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.standardOutput, ReportLine(5, velk::place::OpenInput));

  // A folder the user may read but not write: velk.out cannot be created.
  fs::permissions(dir / "velk.in", fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  outcome = Run(AsNobody());
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.standardOutput, ReportLine(5, velk::place::CreateOutput));
  EXPECT_FALSE(fs::exists(dir / "velk.out"));
}

TEST_F(ProgramTest, ReportLineThatCannotBeWrittenKeepsTheStatus) {
  WriteFile(dir / "velk.in", "1 x");
  // The three ways lose the report line at different points, yet the status must still be the 106
  // of the invalid count "x".
  for (const Output where : {Output::Closed, Output::Full, Output::BrokenPipe}) {
    EXPECT_EQ(Run({}, where).status, 106) << static_cast<int>(where);
  }
  EXPECT_FALSE(fs::exists(dir / "velk.out"));
}

TEST_F(ProgramTest, InjectedInputOutputErrors) {
  if (!Found("strace")) {
    GTEST_SKIP() << "strace is not installed: cannot inject system call failures";
  }
  WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
  // -P limits the injection to calls on this path, so the reads that load the program still work.
  // strace ends with the status of the program it ran.
  Outcome outcome = Run(
      {"strace", "-qqq", "-o", "/dev/null", "-P", dir / "velk.in", "-e", "inject=read:error=EIO"});
  EXPECT_EQ(outcome.status, 161);
  EXPECT_EQ(outcome.standardOutput, ReportLine(161, velk::place::ReadCounts));
  EXPECT_FALSE(fs::exists(dir / "velk.out"));

  WriteFile(dir / "velk.out", "older"); // strace follows a path only if it exists at the start
  outcome = Run({"strace", "-qqq", "-o", "/dev/null", "-P", dir / "velk.out", "-e",
                 "inject=close:error=EIO"});
  EXPECT_EQ(outcome.status, 160);
  EXPECT_EQ(outcome.standardOutput, ReportLine(160, velk::place::CloseOutput));
  EXPECT_EQ(ReadFile(dir / "velk.out"), "5\r\n"); // written before the close failed
}

// A stop that comes before velk.out is emptied (at the lock) ends the run with the older
// result; one that comes as it is emptied is too late: the new result is written whole, and
// SIGTERM and SIGHUP, held until the close, then take their own effect. The shell sees what
// it always saw of each.
TEST_F(ProgramTest, AStopNeverLeavesTheResultFileEmpty) {
  if (!Found("strace")) {
    GTEST_SKIP() << "strace is not installed: cannot send a signal at a system call";
  }
  const struct {
    const char* injected;
    int status; // -1: ended by the signal
    int signal;
    const char* result;
  } rows[] = {
      {"flock:signal=SIGINT", 255, 0, "older\r\n"},
      {"ftruncate:signal=SIGINT", 0, 0, "5\r\n"},
      {"flock:signal=SIGTERM", -1, SIGTERM, "older\r\n"},
      {"ftruncate:signal=SIGTERM", -1, SIGTERM, "5\r\n"},
      {"ftruncate:signal=SIGHUP", -1, SIGHUP, "5\r\n"},
  };
  for (const auto& row : rows) {
    WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
    WriteFile(dir / "velk.out", "older\r\n");
    const Outcome outcome =
        Run({"strace", "-qqq", "-o", "/dev/null", "-e", std::string("inject=") + row.injected});
    EXPECT_EQ(outcome.status, row.status) << row.injected;
    EXPECT_EQ(outcome.signal, row.signal) << row.injected;
    EXPECT_EQ(outcome.standardOutput, "") << row.injected;
    EXPECT_EQ(ReadFile(dir / "velk.out"), row.result) << row.injected;
  }
}

TEST_F(ProgramTest, InterruptIgnoredAtTheStartStaysIgnored) {
  ASSERT_EQ(mkfifo((dir / "velk.in").c_str(), 0600), 0);
  int output = -1;
  // A background job of a script starts with the interrupt ignored.
  const pid_t child = Start(output, {"sh", "-c", "trap '' INT; exec \"$0\" \"$@\""});
  if (!WaitsIn(child, "poll")) {
    kill(child, SIGKILL);
    Finish(child, output);
    GTEST_SKIP() << "the kernel does not show where the program waits";
  }
  kill(child, SIGINT);
  const int writer = open((dir / "velk.in").c_str(), O_WRONLY); // the open goes on
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "1 1 1 5 1 2 1 3", 15), 15);
  close(writer);
  const Outcome outcome = Finish(child, output);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(ReadFile(dir / "velk.out"), "5\r\n");
}

TEST_F(ProgramTest, FileSizeLimitIsADiskFull) {
  WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
  // With a limit of 0 the file can be created but takes no byte: the write gives EFBIG, which
  // counts as 101 like a full disk, and an empty velk.out stays behind.
  const Outcome outcome = Run(After("ulimit -f 0"));
  EXPECT_EQ(outcome.status, 101);
  EXPECT_EQ(outcome.standardOutput, ReportLine(101, velk::place::CloseOutput));
  EXPECT_EQ(ReadFile(dir / "velk.out"), "");
}

TEST_F(ProgramTest, ResultFileIsAnOrdinaryFile) {
  WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
  const struct {
    const char* umask;
    // The mode is 0666 without the bits of the umask: 0666 without 027 leaves 0640.
    fs::perms mode;
  } rows[] = {{"000", fs::perms(0666)}, {"027", fs::perms(0640)}};
  for (const auto& row : rows) {
    // An existing file keeps its mode when it is opened again, so each row needs a new one.
    fs::remove(dir / "velk.out");
    EXPECT_EQ(Run(After(std::string("umask ") + row.umask)).status, 0) << row.umask;
    EXPECT_EQ(fs::status(dir / "velk.out").permissions(), row.mode) << row.umask;
  }
}

TEST_F(ProgramTest, MissingDirectoryOfTheResultFile) {
  WriteFile(dir / "velk.in", "0 0 0");
  // The link leads into a folder that does not exist, so the create gives ENOENT, which is 3 there
  // and not the 2 of a missing input.
  fs::create_symlink("nodir/x", dir / "velk.out");
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.standardOutput, ReportLine(3, velk::place::CreateOutput));
}

TEST_F(ProgramTest, InputOutputErrorAtTheOpenIsAReadFault) {
  if (!Found("strace")) {
    GTEST_SKIP() << "strace is not installed: cannot inject system call failures";
  }
  WriteFile(dir / "velk.in", "0 0 0");
  // An open is matched by the name it is given; C libraries differ in the call they open with.
  const Outcome outcome = Run(
      {"strace", "-qqq", "-o", "/dev/null", "-P", "velk.in", "-e", "inject=open,openat:error=EIO"});
  EXPECT_EQ(outcome.status, 161);
  EXPECT_EQ(outcome.standardOutput, ReportLine(161, velk::place::OpenInput));
}

TEST_F(ProgramTest, InterruptWhileSkippingSeparatorsWithoutEnd) {
  // Zero bytes are separators and this input has no end, so the program stays busy without
  // blocking in a read. The interrupt has to end it between reads too, not just by breaking off a
  // waiting call.
  fs::create_symlink("/dev/zero", dir / "velk.in");
  int output = -1;
  const pid_t child = Start(output);
  std::this_thread::sleep_for(std::chrono::milliseconds(200)); // well into the reading
  kill(child, SIGINT);
  const Outcome outcome = Finish(child, output);
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_FALSE(fs::exists(dir / "velk.out"));
}

TEST_F(ProgramTest, ClosedStandardStreamsAreNeverFilesOfTheRun) {
  WriteFile(dir / "velk.in", "1 1 1 5 1 2 1 3");
  EXPECT_EQ(Run(After("exec <&- >&- 2>&-")).status, 0);
  EXPECT_EQ(ReadFile(dir / "velk.out"), "5\r\n");
  EXPECT_EQ(ReadFile(dir / "velk.in"), "1 1 1 5 1 2 1 3");

  if (!Found("strace")) {
    GTEST_SKIP() << "strace is not installed: cannot inject system call failures";
  }
  // A close that fails and keeps the descriptor: the report line must not reach velk.out.
  const Outcome outcome = Run({"strace", "-qqq", "-o", "/dev/null", "-P", dir / "velk.out", "-e",
                               "inject=close:error=EIO", "sh", "-c", "exec \"$0\" \"$@\" >&-"});
  EXPECT_EQ(outcome.status, 160);
  EXPECT_EQ(ReadFile(dir / "velk.out"), "5\r\n");
}

// With descriptors 0 to 2 closed at the start, each is opened on /dev/null before velk.in is
// opened, so that velk.in is none of them. The input is a FIFO, so that the program is seen
// while it waits to read it.
TEST_F(ProgramTest, ClosedStandardStreamsAreTakenBeforeTheInputIsOpened) {
  ASSERT_EQ(mkfifo((dir / "velk.in").c_str(), 0600), 0);
  int output = -1;
  const pid_t child = Start(output, After("exec <&- >&- 2>&-"));
  const int writer = open((dir / "velk.in").c_str(), O_WRONLY); // once the program opens it
  ASSERT_GE(writer, 0);
  struct stat input {};
  struct stat devNull {};
  ASSERT_EQ(stat((dir / "velk.in").c_str(), &input), 0);
  ASSERT_EQ(stat("/dev/null", &devNull), 0);
  // The program's descriptors as /proc shows them, by what each one is.
  const fs::path descriptors = "/proc/" + std::to_string(child) + "/fd";
  const auto isInput = [&](const struct stat& file) {
    return file.st_dev == input.st_dev && file.st_ino == input.st_ino;
  };
  int inputDescriptor = -1;
  for (int tries = 0; tries < 500 && inputDescriptor < 0; ++tries) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      struct stat file {};
      if (stat(entry.path().c_str(), &file) == 0 && isInput(file)) {
        inputDescriptor = std::stoi(entry.path().filename());
      }
    }
    if (inputDescriptor < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::vector<bool> standardIsNull;
  for (int stream = 0; stream <= 2; ++stream) {
    struct stat file {};
    const std::string path = descriptors.string() + "/" + std::to_string(stream);
    standardIsNull.push_back(stat(path.c_str(), &file) == 0 && file.st_rdev == devNull.st_rdev &&
                             S_ISCHR(file.st_mode));
  }
  ASSERT_EQ(write(writer, "1 1 1 5 1 2 1 3", 15), 15);
  close(writer);
  const Outcome outcome = Finish(child, output);
  if (inputDescriptor < 0) {
    GTEST_SKIP() << "/proc does not show the program's descriptors";
  }
  EXPECT_GT(inputDescriptor, 2);
  EXPECT_EQ(standardIsNull, std::vector<bool>({true, true, true}));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(ReadFile(dir / "velk.out"), "5\r\n");
}

} // namespace

// Two runs in one folder, the first one's write held back until the second has started
// with another velk.in: the second waits for the first to finish with velk.out, then
// writes its own whole result. Without the wait the first would write its shorter line
// over the start of the second's longer one ("5\r\n01\r\n").
TEST_F(ProgramTest, OverlappingRunsEachLeaveAWholeResult) {
  if (!Found("strace")) {
    GTEST_SKIP() << "strace is not installed: cannot hold a run's write back";
  }
  WriteFile(dir / "velk.in", ReadFile(fs::path(VELK_EXAMPLES) / "chain/velk.in").value());
  WriteFile(dir / "velk.out", "older\r\n");
  int firstOutput = -1;
  const pid_t first = Start(firstOutput, {"strace", "-qqq", "-f", "-o", "/dev/null", "-e",
                                          "trace=write", "-e", "inject=write:delay_enter=600000"});
  // The first run has read its input and taken velk.out long before its write goes out.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  WriteFile(dir / "velk.in", ReadFile(fs::path(VELK_EXAMPLES) / "arc-into-source/velk.in").value());
  const Outcome second = Run();
  const Outcome firstEnd = Finish(first, firstOutput);
  EXPECT_EQ(firstEnd.status, 0);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(ReadFile(dir / "velk.out"), "30001\r\n");
}
