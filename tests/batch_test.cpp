// velk-batch, run on trees of folders and compared with the built velk run in each of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/command_line.h"
#include "batch/names.h"

#include "tests/support/files.h"
#include "tests/support/other_user.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;

// The file's bytes; none where it cannot be read.
std::string ReadFile(const fs::path& path) { return support::ReadFile(path).value_or(""); }

using support::WriteFile;

std::string Example(const std::string& name) {
  return ReadFile(fs::path(VELK_EXAMPLES) / name / "velk.in");
}

struct Outcome {
  int status = -1; // the exit status, or -1 when a signal ended the program
  std::string output;
  std::string messages;
};

// How a started program's three standard streams are connected.
struct Start {
  std::vector<std::string> words;
  std::string folder = ".";        // where it starts
  std::optional<std::string> list; // standard input: these bytes, else /dev/null
  int output = -1;                 // a descriptor for standard output, else a pipe
  int messages = -1;               // a descriptor for standard error, else a pipe
  int input = -1;                  // a descriptor for standard input, instead of list
  std::map<std::string, std::optional<std::string>> environment; // changed: set, or unset
  std::vector<int> ignored;                                      // signals ignored at start
  std::optional<rlim_t> addressSpace, stack, fileSize;           // limits in bytes
};

extern "C" char** environ;

// The environment of the test with the start's changes, made before the fork: the child of
// a process with threads may not allocate.
std::vector<std::string> Environment(const Start& start) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (start.environment.count(text.substr(0, text.find('='))) == 0) {
      variables.push_back(text);
    }
  }
  for (const auto& [name, value] : start.environment) {
    if (value) {
      variables.push_back(name + "=" + *value);
    }
  }
  return variables;
}

void Limit(int resource, std::optional<rlim_t> bytes) {
  if (bytes) {
    const rlimit limit{*bytes, *bytes};
    (void)setrlimit(resource, &limit);
  }
}

class Child {
public:
  explicit Child(const Start& start) {
    int in[2];
    int out[2];
    int err[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    std::vector<std::string> words = start.words;
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = Environment(start);
    std::vector<char*> envp;
    for (std::string& variable : variables) {
      envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // A list that the program no longer reads fails the write, and does not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    pid = fork();
    if (pid == 0) {
      if (start.input >= 0) {
        dup2(start.input, STDIN_FILENO);
      } else if (start.list) {
        dup2(in[0], STDIN_FILENO);
      } else {
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
      }
      dup2(start.output >= 0 ? start.output : out[1], STDOUT_FILENO);
      dup2(start.messages >= 0 ? start.messages : err[1], STDERR_FILENO);
      for (int end : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        close(end);
      }
      if (chdir(start.folder.c_str()) != 0) {
        _exit(126);
      }
      signal(SIGPIPE, SIG_DFL);
      for (const int signal : start.ignored) {
        (void)std::signal(signal, SIG_IGN);
      }
      Limit(RLIMIT_AS, start.addressSpace);
      Limit(RLIMIT_STACK, start.stack);
      Limit(RLIMIT_FSIZE, start.fileSize);
      execvpe(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input = in[1];
    output = out[0];
    messages = err[0];
    if (start.list) {
      pending = *start.list;
    } else {
      CloseInput();
    }
  }

  void CloseInput() {
    if (input >= 0) {
      close(input);
      input = -1;
    }
  }

  void Signal(int signal) const { kill(pid, signal); }

  // Feeds the list and reads both outputs for a while, the program going on.
  void Pause(std::chrono::milliseconds time) {
    Serve(std::chrono::steady_clock::now() + time, false);
  }

  // Feeds the list, reads both outputs until the program ends; at most `seconds`, after
  // which the program is killed and the outcome's status is -1.
  Outcome Finish(int seconds = 60) {
    Serve(std::chrono::steady_clock::now() + std::chrono::seconds(seconds), true);
    CloseInput();
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }

private:
  void Serve(std::chrono::steady_clock::time_point deadline, bool toTheEnd) {
    while (output >= 0 || messages >= 0) {
      std::vector<pollfd> waiting;
      for (int handle : {output, messages}) {
        if (handle >= 0) {
          waiting.push_back({handle, POLLIN, 0});
        }
      }
      if (input >= 0) {
        waiting.push_back({input, POLLOUT, 0});
      }
      if (std::chrono::steady_clock::now() > deadline) {
        if (toTheEnd) {
          ADD_FAILURE() << "the program did not end in time";
          kill(pid, SIGKILL);
        }
        return;
      }
      if (poll(waiting.data(), waiting.size(), 100) <= 0) {
        continue;
      }
      for (const pollfd& ready : waiting) {
        if (ready.revents == 0) {
          continue;
        }
        if (ready.fd == input) {
          const ssize_t written = write(input, pending.data() + sent,
                                        std::min<std::size_t>(pending.size() - sent, 65536));
          if (written > 0) {
            sent += static_cast<std::size_t>(written);
          }
          if (written <= 0 || sent == pending.size()) {
            CloseInput();
          }
          continue;
        }
        char bytes[4096];
        const ssize_t got = read(ready.fd, bytes, sizeof bytes);
        std::string& into = ready.fd == output ? outcome.output : outcome.messages;
        if (got > 0) {
          into.append(bytes, static_cast<std::size_t>(got));
        } else {
          close(ready.fd);
          (ready.fd == output ? output : messages) = -1;
        }
      }
    }
  }

  pid_t pid = -1;
  int input = -1;
  int output = -1;
  int messages = -1;
  std::string pending;
  std::size_t sent = 0; // of pending
  Outcome outcome;
};

Outcome RunProgram(const Start& start) { return Child(start).Finish(); }

// The words that start a program of the build: through the emulator of a cross build.
std::vector<std::string> Program(const char* path) {
  std::vector<std::string> words;
  std::istringstream emulator(VELK_EMULATOR);
  for (std::string word; emulator >> word;) {
    words.push_back(word);
  }
  words.emplace_back(path);
  return words;
}

Start Batch(std::vector<std::string> arguments, std::optional<std::string> list = std::nullopt) {
  Start start;
  start.words = Program(VELK_BATCH_PROGRAM);
  start.words.insert(start.words.end(), arguments.begin(), arguments.end());
  start.list = std::move(list);
  return start;
}

std::vector<std::string> AsNobody(std::vector<std::string> words) {
  words.insert(words.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return words;
}

bool CanRunAsNobody() { return geteuid() == 0 && system("command -v setpriv >/dev/null") == 0; }

// The summary's count in the row that `row` starts, or -1.
long long SummaryCount(const std::string& messages, const std::string& row) {
  std::istringstream lines(messages);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(row, 0) == 0) {
      const std::string rest = line.substr(row.size());
      if (rest.empty() || rest[0] != ' ') {
        continue;
      }
      return std::stoll(rest);
    }
  }
  return -1;
}

std::string Escaped(const std::string& name) {
  std::string escaped;
  batch::AppendEscaped(escaped, name);
  return escaped;
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.insert(line);
  }
  return lines;
}

// Everything a tree holds: each entry's relative path, its kind and its bytes (a link's
// target), so that two trees compare byte for byte.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.lexically_relative(root).string();
    struct stat info {};
    lstat(path.c_str(), &info);
    std::string what = std::to_string(info.st_mode) + ":";
    if (S_ISLNK(info.st_mode)) {
      what += fs::read_symlink(path).string();
    } else if (S_ISREG(info.st_mode)) {
      what += ReadFile(path);
    }
    entries[name] = what;
    if (S_ISDIR(info.st_mode) && (info.st_mode & S_IXUSR) == 0) {
      it.disable_recursion_pending();
    }
  }
  return entries;
}

void MakeSocket(const fs::path& path) {
  const int handle = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  close(handle);
}

// A folder of the trees: its name, and how it is made inside a root.
struct Case {
  std::string name;
  std::function<void(const fs::path&)> make; // none: the name names no folder
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const auto input = [](std::string bytes, std::string older = "") {
    return [bytes, older](const fs::path& folder) {
      fs::create_directories(folder);
      WriteFile(folder / "velk.in", bytes);
      if (!older.empty()) {
        WriteFile(folder / "velk.out", older);
      }
    };
  };
  const std::vector<std::string> examples = {"arc-into-source", "backward-step", "chain",
                                             "dead-end",        "empty",         "flow-32767",
                                             "flow-32768",      "flow-59999",    "no-groups"};
  // Names of every odd kind, each with every example in it.
  const std::vector<std::string> prefixes = {
      "plain-",     "with space ", "new\nline ",
      "tab\there ", "-dash ",      "back\\slash ",
      "quote\" ",   "\xff\xfe ",   "\xc3\xa9t\xc3\xa9 ",
      "cr\r ",      "del\x7f ",    std::string(120, 'l') + " "};
  for (const std::string& prefix : prefixes) {
    for (std::size_t i = 0; i < examples.size(); ++i) {
      for (const std::string copy : {"", " 2", " 3"}) {
        const std::string older = (i + copy.size()) % 2 == 0 ? "older result\r\n" : "";
        cases.push_back({prefix + examples[i] + copy, input(Example(examples[i]), older)});
      }
    }
  }
  const std::string nested = "deep/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/x";
  cases.push_back({nested, input(Example("chain"))});
  // Every kind of failure, twice: without a velk.out and with an older one beside it.
  for (const std::string older : {"", "older\r\n"}) {
    const std::string tag = older.empty() ? "" : " beside an older result";
    cases.push_back({"invalid number" + tag, input("1 1 1\n5\n1 x\n", older)});
    cases.push_back({"hexadecimal beyond 32 bits" + tag, input("$100000000", older)});
    cases.push_back({"counts beyond the tables" + tag, input("100 100 100", older)});
    cases.push_back({"node beyond the tables" + tag, input("1 1 1\n5\n1 203\n1 3\n", older)});
    cases.push_back({"negative count" + tag, input("-1 0 0", older)});
    cases.push_back({"no input" + tag, [older](const fs::path& folder) {
                       fs::create_directories(folder);
                       if (!older.empty()) {
                         WriteFile(folder / "velk.out", older);
                       }
                     }});
    cases.push_back({"input is a folder" + tag, [older](const fs::path& folder) {
                       fs::create_directories(folder / "velk.in");
                       if (!older.empty()) {
                         WriteFile(folder / "velk.out", older);
                       }
                     }});
    cases.push_back({"input is a socket" + tag, [older](const fs::path& folder) {
                       fs::create_directories(folder);
                       MakeSocket(folder / "velk.in");
                       if (!older.empty()) {
                         WriteFile(folder / "velk.out", older);
                       }
                     }});
  }
  cases.push_back({"result is a folder", [](const fs::path& folder) {
                     fs::create_directories(folder / "velk.out");
                     WriteFile(folder / "velk.in", Example("chain"));
                   }});
  cases.push_back({"result into a missing folder", [](const fs::path& folder) {
                     fs::create_directories(folder);
                     WriteFile(folder / "velk.in", Example("chain"));
                     fs::create_symlink("nowhere/velk.out", folder / "velk.out");
                   }});
  cases.push_back({"result on a full disk", [](const fs::path& folder) {
                     fs::create_directories(folder);
                     WriteFile(folder / "velk.in", Example("chain"));
                     fs::create_symlink("/dev/full", folder / "velk.out");
                   }});
  cases.push_back({"a file, not a folder", [](const fs::path& path) { WriteFile(path, "x"); }});
  cases.push_back({"missing", nullptr});
  cases.push_back({"missing/below", nullptr});
  return cases;
}

void MakeTree(const fs::path& root, const std::vector<Case>& cases) {
  fs::create_directories(root);
  for (const Case& each : cases) {
    if (each.make) {
      each.make(root / each.name);
    }
  }
}

class BatchTest : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/velk-batch-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    chmod(dir.c_str(), 0755);
  }
  void TearDown() override {
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
      if (it->is_directory() && !it->is_symlink()) {
        chmod(it->path().c_str(), 0755);
      }
    }
    fs::remove_all(dir);
  }

  fs::path dir;
};

TEST_F(BatchTest, LeavesEveryFolderAsVelkLeavesIt) {
  const std::vector<Case> cases = Cases();
  ASSERT_GE(cases.size(), 300U);
  const fs::path byVelk = dir / "velk";
  const fs::path byBatch = dir / "batch";
  MakeTree(byVelk, cases);
  MakeTree(byBatch, cases);
  ASSERT_EQ(Snapshot(byVelk), Snapshot(byBatch));

  // velk, started in each folder that exists, and what velk-batch must print for it.
  std::set<std::string> failureLines;
  std::map<int, long long> failures;
  long long solved = 0;
  std::string list;
  for (const Case& each : cases) {
    list += each.name + '\0';
    const fs::path folder = byVelk / each.name;
    if (!fs::is_directory(folder)) {
      failures[3] += 1;
      continue; // no velk can start there; the line is checked below
    }
    Start start;
    start.words = Program(VELK_PROGRAM);
    start.folder = folder;
    const Outcome velk = RunProgram(start);
    if (velk.status == 0) {
      ++solved;
      EXPECT_EQ(velk.output, "") << each.name;
    } else {
      failures[velk.status] += 1;
      ASSERT_GE(velk.output.size(), 2U) << each.name;
      failureLines.insert(Escaped(each.name) + "\t" +
                          velk.output.substr(0, velk.output.size() - 2));
    }
  }
  ASSERT_GE(failures.size(), 7U) << "every kind of failure is among the cases";
  list += cases.front().name + '\0' + cases.back().name + '\0'; // named twice, solved once

  Start start = Batch({"-0", "-j", "8"}, list);
  start.folder = byBatch;
  const Outcome batch = RunProgram(start);
  EXPECT_EQ(batch.status, 1) << batch.messages;
  EXPECT_EQ(Snapshot(byBatch), Snapshot(byVelk));

  std::set<std::string> printed = Lines(batch.output);
  for (const Case& each : cases) {
    if (!fs::is_directory(byVelk / each.name)) {
      const std::string prefix = Escaped(each.name) + "\tRuntime error 003 at 0000:";
      const auto line = printed.lower_bound(prefix);
      ASSERT_TRUE(line != printed.end() && line->rfind(prefix, 0) == 0) << each.name;
      printed.erase(line);
    }
  }
  EXPECT_EQ(printed, failureLines);
  EXPECT_EQ(SummaryCount(batch.messages, "folders"), static_cast<long long>(cases.size()));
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

TEST_F(BatchTest, AllSolvedIsStatusZeroAndPrintsNoLine) {
  MakeTree(dir, {{"a",
                  [](const fs::path& f) {
                    fs::create_directories(f);
                    WriteFile(f / "velk.in", Example("dead-end"));
                  }},
                 {"b c", [](const fs::path& f) {
                    fs::create_directories(f);
                    WriteFile(f / "velk.in", Example("chain"));
                  }}});
  Start start = Batch({}, "a\nb c\n\na\nb c");
  start.folder = dir;
  const Outcome outcome = RunProgram(start);
  EXPECT_EQ(outcome.status, 0) << outcome.messages;
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(ReadFile(dir / "a" / "velk.out"),
            ReadFile(fs::path(VELK_EXAMPLES) / "dead-end" / "velk.out"));
  EXPECT_EQ(ReadFile(dir / "b c" / "velk.out"),
            ReadFile(fs::path(VELK_EXAMPLES) / "chain" / "velk.out"));
  EXPECT_EQ(SummaryCount(outcome.messages, "folders"), 2) << "an empty line names no folder";
  EXPECT_EQ(SummaryCount(outcome.messages, "solved"), 2);
  EXPECT_EQ(SummaryCount(outcome.messages, "failed"), 0);
}

TEST_F(BatchTest, JsonLinesNameEachFolderOnce) {
  MakeTree(dir, {{"ok",
                  [](const fs::path& f) {
                    fs::create_directories(f);
                    WriteFile(f / "velk.in", Example("dead-end"));
                  }},
                 {"bad \"q\"", [](const fs::path& f) {
                    fs::create_directories(f);
                    WriteFile(f / "velk.in", "1 1 x");
                  }}});
  for (const std::string jsonl : {"-", "lines.jsonl"}) {
    Start start = Batch({"--jsonl", jsonl, "ok", "bad \"q\"", "ok", "\xff"});
    start.folder = dir;
    const Outcome outcome = RunProgram(start);
    EXPECT_EQ(outcome.status, 1);
    std::set<std::string> lines = Lines(jsonl == "-" ? outcome.output : ReadFile(dir / jsonl));
    ASSERT_EQ(lines.size(), 3U) << "a line a folder, the one named twice once";
    EXPECT_EQ(lines.erase(R"({"folder":"ok","status":"solved","result":12})"), 1U);
    EXPECT_EQ(lines.erase(R"({"folder":"bad \"q\"","status":"failed","failure":106,)"
                          R"("report":"Runtime error 106 at 0000:0004."})"),
              1U);
    // A name that is not UTF-8: U+FFFD for the byte in the text, the bytes beside it.
    EXPECT_EQ(lines.begin()->rfind("{\"folder\":\"\xef\xbf\xbd\",\"folder_bytes\":[255],"
                                   "\"status\":\"failed\",\"failure\":3,"
                                   "\"report\":\"Runtime error 003 at 0000:",
                                   0),
              0U)
        << *lines.begin();
    if (jsonl == "-") {
      continue;
    }
    // Beside a JSON file, standard output still names the failed folders.
    const std::set<std::string> failed = Lines(outcome.output);
    ASSERT_EQ(failed.size(), 2U) << outcome.output;
    EXPECT_EQ(*failed.begin(), "bad \"q\"\tRuntime error 106 at 0000:0004.");
    EXPECT_EQ(failed.rbegin()->rfind("\xff\tRuntime error 003 at 0000:", 0), 0U);
  }
}

// A folder's path longer than the system takes at once is solved; one with a name longer
// than a folder's may be fails with 36, one that loops through symbolic links with 40.
TEST_F(BatchTest, FoldersOfAnyPathLengthAndTheirFailures) {
  // Taken away before TearDown's walk, which neither a loop nor such a depth lets through.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      fs::remove(dir / "loop");
      EXPECT_EQ(std::system(("rm -rf '" + (dir / "deep").string() + "'").c_str()), 0);
    }
  } cleanup{dir};
  std::string deep = "deep";
  ASSERT_TRUE(fs::create_directory(dir / deep));
  int at = open((dir / deep).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < 50; ++level) { // each made in the one before: no call names all
    const std::string name(100, static_cast<char>('a' + level % 26));
    ASSERT_EQ(mkdirat(at, name.c_str(), 0700), 0);
    const int inner = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    at = inner;
    deep += "/" + name;
  }
  const std::string input = Example("backward-step");
  const int in = openat(at, "velk.in", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in);
  close(at);
  ASSERT_GT(deep.size(), 5000U);
  fs::create_directory_symlink("loop", dir / "loop");
  const std::string tooLong(300, 'x');
  Start start = Batch({"--jsonl", "-"}, deep + "\n" + tooLong + "\nloop/x\n");
  start.folder = dir;
  const Outcome outcome = RunProgram(start);
  EXPECT_EQ(outcome.status, 1) << outcome.messages;
  const std::set<std::string> lines = Lines(outcome.output);
  EXPECT_EQ(lines.count(R"({"folder":")" + deep + R"(","status":"solved","result":600})"), 1U);
  for (const auto& [folder, number] :
       {std::pair{tooLong, 36}, std::pair{std::string("loop/x"), 40}}) {
    const std::string failed = R"({"folder":")" + folder + R"(","status":"failed","failure":)" +
                               std::to_string(number) + ",";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(failed, 0) == 0; }),
              1)
        << folder << "\n"
        << outcome.output;
  }
}

// Folders that root may always enter, searched and written as an unprivileged user.
TEST_F(BatchTest, FoldersThatMayNotBeSearchedOrWrittenAsAnUnprivilegedUser) {
  if (!CanRunAsNobody()) {
    GTEST_SKIP()
        << "setpriv is not installed or this is not root: cannot run as an unprivileged user";
  }
  if (const std::string why = support::EmulatorOutOfReach(VELK_EMULATOR); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string velkCopy = support::CopyForOthers(VELK_PROGRAM, dir / "programs");
  const std::string batchCopy = support::CopyForOthers(VELK_BATCH_PROGRAM, dir / "programs");
  ASSERT_FALSE(velkCopy.empty() || batchCopy.empty()) << "the programs cannot be copied";
  const std::vector<Case> cases = {
      {"unreadable input",
       [](const fs::path& f) {
         fs::create_directories(f);
         WriteFile(f / "velk.in", Example("chain"));
         WriteFile(f / "velk.out", "older\r\n");
         chmod((f / "velk.in").c_str(), 0);
         chmod(f.c_str(), 0777);
       }},
      {"folder not writable",
       [](const fs::path& f) {
         fs::create_directories(f);
         WriteFile(f / "velk.in", Example("chain"));
         chmod(f.c_str(), 0555);
       }},
      {"result not writable",
       [](const fs::path& f) {
         fs::create_directories(f);
         WriteFile(f / "velk.in", Example("chain"));
         WriteFile(f / "velk.out", "older\r\n");
         chmod((f / "velk.out").c_str(), 0444);
       }},
      {"solvable",
       [](const fs::path& f) {
         fs::create_directories(f);
         WriteFile(f / "velk.in", Example("chain"));
         ASSERT_EQ(chown(f.c_str(), Nobody, Nobody), 0);
       }},
  };
  const fs::path byVelk = dir / "velk";
  const fs::path byBatch = dir / "batch";
  MakeTree(byVelk, cases);
  MakeTree(byBatch, cases);
  std::set<std::string> expected;
  for (const Case& each : cases) {
    Start start;
    start.words = AsNobody(Program(velkCopy.c_str()));
    start.folder = byVelk / each.name;
    const Outcome velk = RunProgram(start);
    if (velk.status != 0) {
      expected.insert(each.name + "\t" + velk.output.substr(0, velk.output.size() - 2));
    }
  }
  ASSERT_EQ(expected.size(), 3U);
  // A folder that may not be searched: no velk can start in it, velk-batch fails it with 5.
  fs::create_directories(byBatch / "locked");
  WriteFile(byBatch / "locked" / "velk.in", Example("chain"));
  chmod((byBatch / "locked").c_str(), 0700);

  Start start = Batch({"-j", "2"}, "unreadable input\nfolder not writable\nresult not writable\n"
                                   "solvable\nlocked\n");
  std::replace(start.words.begin(), start.words.end(), std::string(VELK_BATCH_PROGRAM), batchCopy);
  start.words = AsNobody(start.words);
  start.folder = byBatch;
  const Outcome batch = RunProgram(start);
  EXPECT_EQ(batch.status, 1) << batch.messages;
  std::set<std::string> printed = Lines(batch.output);
  const auto locked = printed.lower_bound("locked\t");
  ASSERT_NE(locked, printed.end()) << batch.output;
  EXPECT_EQ(locked->rfind("locked\tRuntime error 005 at 0000:", 0), 0U) << *locked;
  printed.erase(locked);
  EXPECT_EQ(printed, expected);
  chmod((byBatch / "locked").c_str(), 0755);
  fs::remove_all(byBatch / "locked");
  EXPECT_EQ(Snapshot(byBatch), Snapshot(byVelk));
  EXPECT_EQ(SummaryCount(batch.messages, "  failure 5"), 4) << batch.messages;
}

// Folders whose velk.in is a FIFO that nobody writes: a run waits in the open until the
// interrupt ends it, as velk's interrupt ends a run.
TEST_F(BatchTest, InterruptEndsTheFoldersInProgressAndStartsNoOther) {
  constexpr int Waiting = 3;
  std::string list;
  for (int i = 0; i < Waiting; ++i) {
    const fs::path folder = dir / ("waiting " + std::to_string(i));
    fs::create_directories(folder);
    ASSERT_EQ(mkfifo((folder / "velk.in").c_str(), 0600), 0);
    WriteFile(folder / "velk.out", "older\r\n");
    list += folder.string() + "\n";
  }
  for (int i = 0; i < 40; ++i) {
    const fs::path folder = dir / ("later " + std::to_string(i));
    fs::create_directories(folder);
    WriteFile(folder / "velk.in", Example("chain"));
    list += folder.string() + "\n";
  }
  const fs::path json = dir / "lines.jsonl";
  Child child(Batch({"-j", std::to_string(Waiting), "--jsonl", json.string()}, list));
  child.Pause(std::chrono::milliseconds(500)); // the list read, the waiting folders opened
  child.Signal(SIGINT);
  const Outcome outcome = child.Finish(20);
  EXPECT_EQ(outcome.status, 255) << outcome.messages;
  const std::string lines = ReadFile(json);
  for (int i = 0; i < Waiting; ++i) {
    const fs::path folder = dir / ("waiting " + std::to_string(i));
    EXPECT_EQ(ReadFile(folder / "velk.out"), "older\r\n") << "the older result is kept";
    EXPECT_NE(outcome.output.find(folder.string() + "\tInterrupted (255).\n"), std::string::npos)
        << outcome.output;
    EXPECT_NE(lines.find("{\"folder\":\"" + folder.string() +
                         "\",\"status\":\"failed\",\"failure\":255,\"report\":\"\"}\n"),
              std::string::npos)
        << lines;
  }
  for (int i = 0; i < 40; ++i) {
    EXPECT_FALSE(fs::exists(dir / ("later " + std::to_string(i)) / "velk.out"))
        << "no folder starts after the interrupt";
  }
  EXPECT_EQ(SummaryCount(outcome.messages, "folders"), Waiting + 40) << outcome.messages;
  EXPECT_EQ(SummaryCount(outcome.messages, "  failure 255"), Waiting);
  EXPECT_EQ(SummaryCount(outcome.messages, "not started"), 40);
}

TEST_F(BatchTest, InterruptWhileTheListIsStillComing) {
  const fs::path folder = dir / "first";
  fs::create_directories(folder);
  WriteFile(folder / "velk.in", Example("chain"));
  Start start = Batch({});
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  start.input = ends[0]; // a list whose writer never ends it
  start.words.push_back("-j1");
  Child child(start);
  close(ends[0]);
  ASSERT_EQ(write(ends[1], (folder.string() + "\n").data(), folder.string().size() + 1),
            static_cast<ssize_t>(folder.string().size() + 1));
  child.Pause(std::chrono::milliseconds(500));
  child.Signal(SIGINT);
  const Outcome outcome = child.Finish(20);
  close(ends[1]);
  EXPECT_EQ(outcome.status, 255) << outcome.messages;
  EXPECT_EQ(ReadFile(folder / "velk.out"),
            ReadFile(fs::path(VELK_EXAMPLES) / "chain" / "velk.out"));
  EXPECT_EQ(SummaryCount(outcome.messages, "solved"), 1) << outcome.messages;
  // Half a second waiting for the list: long enough for the progress line on a terminal.
  EXPECT_EQ(outcome.messages.find('\r'), std::string::npos) << "no progress line off a terminal";
}

TEST_F(BatchTest, BadCommandLineIsStatusTwoAndSolvesNothing) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"-j", "0", "a"}, {"--shard", "4/3", "a"}, {"--frobnicate", "a"}, {"a", "--jsonl"}}) {
    Start start = Batch(words);
    start.folder = dir;
    const Outcome outcome = RunProgram(start);
    EXPECT_EQ(outcome.status, 2) << words[0];
    EXPECT_NE(outcome.messages.find("usage: velk-batch"), std::string::npos) << words[0];
    EXPECT_EQ(outcome.output, "");
    EXPECT_FALSE(fs::exists(dir / "a" / "velk.out")) << words[0];
  }
}

// --help and --version print their text to standard output and end with 0, whatever else
// the command line says, and solve nothing; 3 when standard output cannot take the text.
TEST_F(BatchTest, HelpAndVersionSolveNothing) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  const std::string help = batch::HelpText();
  const std::string version = std::string("velk-batch ") + VELK_VERSION + "\n";
  const struct {
    std::vector<std::string> words;
    const char* output; // where standard output goes: null for a pipe
    int status;
    std::string printed;
  } rows[] = {
      {{"--help"}, nullptr, 0, help},
      {{"-h", "a"}, nullptr, 0, help},
      {{"a", "--help", "-j", "2"}, nullptr, 0, help},
      {{"--version"}, nullptr, 0, version},
      {{"--version", "a"}, nullptr, 0, version},
      {{"--help"}, "/dev/full", 3, ""},
      {{"--version"}, "/dev/full", 3, ""},
  };
  for (const auto& row : rows) {
    Start start = Batch(row.words, "a\n");
    start.folder = dir;
    if (row.output != nullptr) {
      start.output = open(row.output, O_WRONLY | O_CLOEXEC);
    }
    const Outcome outcome = RunProgram(start);
    if (row.output != nullptr) {
      close(start.output);
    }
    EXPECT_EQ(outcome.status, row.status) << row.words[0] << " " << outcome.messages;
    EXPECT_EQ(outcome.output, row.printed) << row.words[0];
    EXPECT_EQ(outcome.messages, "") << row.words[0];
    EXPECT_FALSE(fs::exists(dir / "a" / "velk.out")) << row.words[0];
  }
  EXPECT_NE(help.find("Exit status:\n"), std::string::npos) << help;
  EXPECT_EQ(version, "velk-batch " + std::string(VELK_VERSION) + "\n");
}

// /? is a folder's name here, as any other word: only Windows takes it for the help.
TEST_F(BatchTest, SlashQuestionIsAFolderOnPosix) {
  const Outcome outcome = RunProgram(Batch({"/?"}));
  EXPECT_EQ(outcome.status, 1) << outcome.messages;
  EXPECT_EQ(outcome.output.rfind("/?\tRuntime error 003 at 0000:", 0), 0U) << outcome.output;
}

TEST_F(BatchTest, OwnListOrOutputThatFailsIsStatusThree) {
  fs::create_directories(dir / "bad");
  WriteFile(dir / "bad" / "velk.in", "x");
  fs::create_directories(dir / "good");
  WriteFile(dir / "good" / "velk.in", Example("chain"));
  {
    // The failure line cannot be written.
    Start start = Batch({"bad", "good"});
    start.folder = dir;
    start.output = open("/dev/full", O_WRONLY);
    const Outcome outcome = RunProgram(start);
    close(start.output);
    EXPECT_EQ(outcome.status, 3) << outcome.messages;
    EXPECT_NE(outcome.messages.find("standard output could not be written"), std::string::npos);
  }
  {
    // A JSON file in a folder that does not exist.
    Start start = Batch({"--jsonl", "nowhere/lines.jsonl", "good"});
    start.folder = dir;
    const Outcome outcome = RunProgram(start);
    EXPECT_EQ(outcome.status, 3) << outcome.messages;
  }
  {
    // A list that is a folder.
    Start start = Batch({});
    start.folder = dir;
    start.input = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    const Outcome outcome = RunProgram(start);
    close(start.input);
    EXPECT_EQ(outcome.status, 3) << outcome.messages;
    EXPECT_NE(outcome.messages.find("the list of folders could not be read"), std::string::npos);
  }
  {
    // A line with a NUL byte names no folder; the other lines are solved.
    fs::remove(dir / "good" / "velk.out");
    Start start = Batch({}, std::string("go\0od\ngood\n", 11));
    start.folder = dir;
    const Outcome outcome = RunProgram(start);
    EXPECT_EQ(outcome.status, 3) << outcome.messages;
    EXPECT_NE(outcome.messages.find("go\\x00od"), std::string::npos) << outcome.messages;
    EXPECT_TRUE(fs::exists(dir / "good" / "velk.out"));
  }
}

TEST_F(BatchTest, ShardsSplitTheListWithoutOverlap) {
  std::string list;
  std::set<std::string> all;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "f" + std::to_string(i);
    all.insert(name);
    list += name + '\0';
  }
  std::set<std::string> seen;
  for (int shard = 1; shard <= 3; ++shard) {
    Start start = Batch({"-0", "--shard", std::to_string(shard) + "/3", "--jsonl", "-"}, list);
    start.folder = dir; // no folder exists: each listed one fails with 3
    const Outcome outcome = RunProgram(start);
    EXPECT_EQ(outcome.status, 1);
    const std::set<std::string> lines = Lines(outcome.output);
    EXPECT_GT(lines.size(), 5U) << "shard " << shard << " holds a fair part";
    for (const std::string& line : lines) {
      const std::string name = line.substr(11, line.find('"', 11) - 11);
      EXPECT_EQ(batch::ShardHash(name) % 3 + 1, static_cast<std::uint64_t>(shard)) << name;
      EXPECT_TRUE(seen.insert(name).second) << name << " in two shards";
    }
  }
  EXPECT_EQ(seen, all);
}

// What a terminal's program wrote to it, once the program has ended.
std::string Shown(int terminal) {
  std::string shown;
  char bytes[4096];
  for (pollfd ready{terminal, POLLIN, 0}; poll(&ready, 1, 200) > 0;) {
    const ssize_t got = read(terminal, bytes, sizeof bytes);
    if (got <= 0) {
      break;
    }
    shown.append(bytes, static_cast<std::size_t>(got));
  }
  return shown;
}

// What the bash completion of velk-batch offers for the words after its name, the last
// being the one completed; nullopt, with the reason, where bash cannot run it.
std::optional<std::set<std::string>>
Completions(const fs::path& folder, const std::vector<std::string>& words, std::string& why) {
  Start start;
  start.words = {"bash",      "--norc", "--noprofile", VELK_COMPLETE, VELK_BATCH_COMPLETION,
                 "velk-batch"};
  start.words.insert(start.words.end(), words.begin(), words.end());
  start.folder = folder;
  const Outcome outcome = RunProgram(start);
  if (outcome.status != 0) {
    why = "status " + std::to_string(outcome.status) + ": " + outcome.messages;
    return std::nullopt;
  }
  return Lines(outcome.output);
}

// Options where a word starts with -, folders where a folder goes, files after --jsonl, and
// nothing where a number goes. A word that starts with - is offered every option the parser
// takes, so that a new option is completed as well.
TEST_F(BatchTest, BashCompletionOffersOptionsFoldersAndFiles) {
  if (system("command -v bash >/dev/null") != 0) {
    GTEST_SKIP() << "bash is not installed";
  }
  fs::create_directories(dir / "runs a");
  fs::create_directories(dir / "runs b");
  fs::create_directories(dir / "-dash");
  WriteFile(dir / "runs.txt", "");
  std::set<std::string> options;
  for (const batch::OptionHelp& option : batch::OptionList) {
    for (const char* form : {option.shortForm, option.longForm}) {
      if (form != nullptr) {
        options.insert(form);
      }
    }
  }
  using Offer = std::set<std::string>;
  const struct {
    std::vector<std::string> words;
    Offer offered;
  } rows[] = {
      {{"-"}, options},
      {{"--js"}, {"--jsonl"}},
      {{"--ver"}, {"--version"}},
      {{"--h"}, {"--help"}},
      {{"--sh"}, {"--shard"}},
      {{"--x"}, {}},
      {{"ru"}, {"runs a", "runs b"}},
      {{"-j", "4", "runs "}, {"runs a", "runs b"}},
      {{"--jsonl", "ru"}, {"runs a", "runs b", "runs.txt"}},
      {{"--jsonl", "=", "runs."}, {"runs.txt"}},
      {{"-j", ""}, {}},
      {{"--shard", ""}, {}},
      {{"--", "-"}, {"-dash"}},
      {{"a", "--", "runs", "-d"}, {"-dash"}},
  };
  for (const auto& row : rows) {
    std::string why;
    const auto offered = Completions(dir, row.words, why);
    ASSERT_TRUE(offered) << why;
    EXPECT_EQ(*offered, row.offered) << "velk-batch " << row.words.back();
  }
}

// With no folder named and standard input a terminal, velk-batch says first that it reads the
// names from there, and how the list ends; then it reads them as from any other input.
// Nothing is said when the names come from elsewhere or are on the command line.
TEST_F(BatchTest, SaysWhenItReadsTheListFromATerminal) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  const std::string notice = "velk-batch: reading the folders' names from the terminal, ";
  const struct {
    std::vector<std::string> words;
    bool terminal;    // standard input: a terminal on which "a" is typed, else a pipe with it
    std::string said; // the notice's line, or "" for none
  } rows[] = {
      {{}, true, notice + "one a line; end with Ctrl-D\n"},
      {{"-j", "1"}, true, notice + "one a line; end with Ctrl-D\n"},
      {{"-0"}, true, notice + "separated by NUL bytes; end with Ctrl-D\n"},
      {{"a"}, true, ""},
      {{"--", "a"}, true, ""},
      {{}, false, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE((row.terminal ? "terminal, " : "pipe, ") +
                 (row.words.empty() ? std::string("no word") : row.words[0]));
    fs::remove(dir / "a" / "velk.out");
    const bool nul = !row.words.empty() && row.words[0] == "-0";
    const std::string typed = nul ? std::string("a\0", 2) : "a\n";
    Start start = Batch(row.words);
    start.folder = dir;
    int terminal = -1;
    int device = -1;
    if (row.terminal) {
      ASSERT_EQ(openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
      start.input = device;
    } else {
      start.list = typed;
    }
    Child child(start);
    if (row.terminal) {
      close(device);
      // Ctrl-D at the start of a line ends what is typed; after a name that no line end
      // follows, the first hands the name over and the second ends.
      const std::string keys = typed + (nul ? "\x04\x04" : "\x04");
      ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    const Outcome outcome = child.Finish(20);
    if (row.terminal) {
      (void)Shown(terminal); // the echo
      close(terminal);
    }
    EXPECT_EQ(outcome.status, 0) << outcome.messages;
    EXPECT_TRUE(fs::exists(dir / "a" / "velk.out"));
    if (row.said.empty()) {
      EXPECT_EQ(outcome.messages.find("velk-batch: reading"), std::string::npos)
          << outcome.messages;
    } else {
      EXPECT_EQ(outcome.messages.rfind(row.said, 0), 0U) << outcome.messages;
    }
    EXPECT_EQ(SummaryCount(outcome.messages, "solved"), 1) << outcome.messages;
  }
}

// The progress line on a terminal: redrawn in place while the list is still coming.
TEST_F(BatchTest, ProgressLineOnlyOnATerminal) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  int terminal = -1;
  int device = -1;
  ASSERT_EQ(openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  Start start = Batch({});
  start.folder = dir;
  start.input = ends[0];
  start.messages = device;
  start.environment["TERM"] = "xterm";
  Child child(start);
  close(ends[0]);
  close(device);
  ASSERT_EQ(write(ends[1], "a\n", 2), 2);
  child.Pause(std::chrono::milliseconds(700));
  close(ends[1]);
  const Outcome outcome = child.Finish(20);
  EXPECT_EQ(outcome.status, 0);
  const std::string shown = Shown(terminal);
  close(terminal);
  EXPECT_NE(shown.find("\r1 folders"), std::string::npos)
      << "drawn before the list ended: " << shown;
  EXPECT_NE(shown.find("solved"), std::string::npos) << shown;
}

// The stops of a scheduler and a terminal as well as the user's, each sent at a random
// moment (from a fixed seed) of a batch of many folders: every velk.out is then the older
// result or the folder's whole new one, never empty or cut, and a stop that came while
// folders were left is 255 with the summary.
TEST_F(BatchTest, AStopAtAnyMomentLeavesEveryResultWhole) {
  constexpr int Folders = 1500;
  const char* const examples[] = {"chain", "dead-end", "backward-step", "arc-into-source"};
  std::string list;
  for (int i = 0; i < Folders; ++i) {
    const fs::path folder = dir / std::to_string(i);
    fs::create_directories(folder);
    WriteFile(folder / "velk.in", Example(examples[i % 4]));
    list += folder.string() + "\n";
  }
  std::mt19937 random(24);
  int cut = 0; // trials stopped with folders left
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (int trial = 0; trial < 10; ++trial) {
      for (int i = 0; i < Folders; ++i) {
        WriteFile(dir / std::to_string(i) / "velk.out", "older\r\n");
      }
      Child child(Batch({"-j", "2"}, list));
      // The moment: once a random folder of the first half has its result (the folders are
      // taken in the order of the list), whatever the machine's load.
      const std::string moment = std::to_string(random() % (Folders / 2));
      for (int tries = 0; tries < 5000 && ReadFile(dir / moment / "velk.out") == "older\r\n";
           ++tries) {
        child.Pause(std::chrono::milliseconds(1));
      }
      child.Signal(signal);
      const Outcome outcome = child.Finish(20);
      const std::string row =
          "signal " + std::to_string(signal) + ", trial " + std::to_string(trial);
      int kept = 0;
      for (int i = 0; i < Folders; ++i) {
        const std::string result = ReadFile(dir / std::to_string(i) / "velk.out");
        if (result == "older\r\n") {
          ++kept;
        } else {
          ASSERT_EQ(result, ReadFile(fs::path(VELK_EXAMPLES) / examples[i % 4] / "velk.out"))
              << row << ", folder " << i;
        }
      }
      if (kept > 0) {
        ++cut;
        EXPECT_EQ(outcome.status, 255) << row;
        EXPECT_NE(outcome.messages.find("not started"), std::string::npos) << row;
      }
    }
  }
  EXPECT_GT(cut, 0) << "no stop came while folders were left: the trials tell nothing";
}

// Folders that do not exist, under long names: each fails with 3 and a long line, so that a
// few thousand of them fill any pipe.
std::string MissingFolders(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    list += std::string(200, 'm') + std::to_string(i) + "\n";
  }
  return list;
}

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// At the interrupt, or a scheduler's SIGTERM in a job whose SIGINT is ignored, an output that
// nobody reads is given up a few seconds later, and the summary says what was lost.
TEST_F(BatchTest, InterruptGivesUpAnOutputThatNobodyTakes) {
  const fs::path fifo = dir / "lines.jsonl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    bool json;
    int signal;
  } rows[] = {{"standard output nobody reads", false, SIGINT},
              {"a --jsonl FIFO nobody reads", true, SIGINT},
              {"standard output nobody reads, SIGTERM, SIGINT ignored", false, SIGTERM}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const bool json = row.json;
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // never read
    ASSERT_GE(reader, 0);
    Start start = Batch({"-j", "2"}, MissingFolders(3000));
    if (json) {
      start.words.insert(start.words.end(), {"--jsonl", fifo.string()});
    } else {
      start.output = ends[1];
    }
    start.folder = dir;
    if (row.signal != SIGINT) {
      start.ignored = {SIGINT};
    }
    Child child(start);
    child.Pause(std::chrono::milliseconds(1000));
    child.Signal(row.signal);
    const auto stopped = std::chrono::steady_clock::now();
    const Outcome outcome = child.Finish(20);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    close(ends[0]);
    close(ends[1]);
    close(reader);
    EXPECT_EQ(outcome.status, 255) << outcome.messages;
    EXPECT_GE(seconds, 2.5) << "given up only after a few seconds without a reader";
    const std::string name = json ? fifo.string() : std::string("standard output");
    EXPECT_NE(outcome.messages.find("velk-batch: " + name +
                                    " could not be written: nothing taken for 3 s after the stop"),
              std::string::npos)
        << outcome.messages;
    EXPECT_GT(SummaryCount(outcome.messages, "not written"), 0) << outcome.messages;
    EXPECT_GT(SummaryCount(outcome.messages, "not started"), 0) << outcome.messages;
  }
}

TEST_F(BatchTest, InterruptWhileTheJsonFileWaitsForAReader) {
  const fs::path fifo = dir / "lines.jsonl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  Start start = Batch({"--jsonl", fifo.string(), "a"});
  start.folder = dir;
  Child child(start);
  child.Pause(std::chrono::milliseconds(500)); // waiting in the open of the FIFO
  child.Signal(SIGINT);
  const Outcome outcome = child.Finish(20);
  EXPECT_EQ(outcome.status, 255) << outcome.messages;
  EXPECT_EQ(outcome.messages.find("could not be created"), std::string::npos) << outcome.messages;
  EXPECT_FALSE(fs::exists(dir / "a" / "velk.out"));
}

// A reader that takes the output late but steadily gets every line, the interrupt arriving
// while velk-batch waits in a write that has written nothing yet: the pipe is full before
// velk-batch starts, and the reader begins only after the interrupt.
TEST_F(BatchTest, InterruptLosesNoLineThatALateReaderTakes) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const int room = fcntl(ends[1], F_GETPIPE_SZ);
  ASSERT_GT(room, 0);
  const std::string filler(static_cast<std::size_t>(room), 'f');
  ASSERT_EQ(write(ends[1], filler.data(), filler.size()), room);
  Start start = Batch({"-j", "2"}, MissingFolders(3000));
  start.folder = dir;
  start.output = ends[1];
  Child child(start);
  close(ends[1]);
  child.Pause(std::chrono::milliseconds(1000));
  child.Signal(SIGINT);
  child.Pause(std::chrono::milliseconds(500)); // the threads woken while no byte could go
  std::string taken;
  std::thread reader([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<char> bytes(65536);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{ends[0], POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) {
        continue;
      }
      const ssize_t got = read(ends[0], bytes.data(), bytes.size());
      if (got <= 0) {
        break;
      }
      taken.append(bytes.data(), static_cast<std::size_t>(got));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const Outcome outcome = child.Finish(20);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(outcome.status, 255) << outcome.messages;
  EXPECT_EQ(outcome.messages.find("could not be written"), std::string::npos) << outcome.messages;
  EXPECT_GT(SummaryCount(outcome.messages, "not started"), 0) << "stopped while writing";
  ASSERT_EQ(taken.substr(0, filler.size()), filler);
  EXPECT_EQ(static_cast<long long>(LineCount(taken)), SummaryCount(outcome.messages, "failed"))
      << outcome.messages;
  EXPECT_EQ(SummaryCount(outcome.messages, "not written"), -1) << outcome.messages;
}

TEST_F(BatchTest, JsonFileIsEmptiedFirst) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  WriteFile(dir / "lines.jsonl", std::string(1000, 'x') + "\n");
  Start start = Batch({"--jsonl", "lines.jsonl", "a"});
  start.folder = dir;
  const Outcome outcome = RunProgram(start);
  EXPECT_EQ(outcome.status, 0) << outcome.messages;
  std::string result = ReadFile(fs::path(VELK_EXAMPLES) / "chain" / "velk.out");
  result.erase(result.find('\r'));
  EXPECT_EQ(ReadFile(dir / "lines.jsonl"),
            R"({"folder":"a","status":"solved","result":)" + result + "}\n");
}

// A folder whose velk.in or velk.out is the --jsonl file itself: a run there would read the
// JSON lines or write over them. Named on the command line, it is refused before anything
// is emptied or solved; from the list, as it is taken.
TEST_F(BatchTest, FolderThatHoldsTheJsonFileIsNotSolved) {
  const std::string input = Example("chain");
  const struct {
    const char* name;
    const char* jsonl;
    bool listed;
    bool linked; // velk.out is a link to the --jsonl file, which does not exist yet
  } rows[] = {
      {"input named", "a/velk.in", false, false},    {"result named", "a/velk.out", false, false},
      {"result linked", "lines.jsonl", false, true}, {"input listed", "a/velk.in", true, false},
      {"result listed", "a/velk.out", true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir / "a");
    fs::remove(dir / "lines.jsonl");
    fs::create_directories(dir / "a");
    WriteFile(dir / "a" / "velk.in", input);
    if (row.linked) {
      fs::create_symlink("../lines.jsonl", dir / "a" / "velk.out");
    } else {
      WriteFile(dir / "a" / "velk.out", "older\r\n");
    }
    fs::create_directories(dir / "b");
    fs::remove(dir / "b" / "velk.out");
    WriteFile(dir / "b" / "velk.in", input);
    Start start = row.listed ? Batch({"-j", "1", "--jsonl", row.jsonl}, "a\nb\n")
                             : Batch({"-j", "1", "--jsonl", row.jsonl, "b", "a"});
    start.folder = dir;
    const Outcome outcome = RunProgram(start);
    EXPECT_EQ(outcome.status, 3) << outcome.messages;
    const std::string leaf =
        std::string(row.jsonl).find("velk.in") != std::string::npos ? "velk.in" : "velk.out";
    EXPECT_NE(outcome.messages.find("velk-batch: a/" + leaf + " is the file of --jsonl " +
                                    row.jsonl + ", not solved\n"),
              std::string::npos)
        << outcome.messages;
    const std::string json = ReadFile(dir / row.jsonl);
    EXPECT_EQ(json.find("\"folder\":\"a\""), std::string::npos) << json;
    if (row.listed) {
      // The file of --jsonl is emptied as it is opened; no run writes it as its own.
      EXPECT_EQ(json, "") << "a is taken first, and nothing after it";
      EXPECT_EQ(SummaryCount(outcome.messages, "not started"), 2) << outcome.messages;
    } else {
      EXPECT_EQ(outcome.output, "");
      EXPECT_FALSE(fs::exists(dir / "b" / "velk.out")) << "checked before the first is solved";
      EXPECT_EQ(ReadFile(dir / "a" / "velk.in"), input);
      EXPECT_EQ(ReadFile(dir / "a" / "velk.out"), row.linked ? "" : "older\r\n");
    }
  }
}

// A line of the list is at most 65536 bytes long: a longer one is refused at once, and
// velk-batch keeps no more of it than that, however long it is (below).
TEST_F(BatchTest, ListLineLongerThanTheLimitNamesNoFolder) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  const std::string longest(65536, 'x');
  const std::string tooLong(65537, 'y');
  for (const bool nul : {false, true}) {
    const char end = nul ? '\0' : '\n';
    fs::remove(dir / "a" / "velk.out");
    Start start = Batch({"--jsonl", "-"}, longest + end + tooLong + end + "a" + end);
    if (nul) {
      start.words.push_back("-0");
    }
    start.folder = dir;
    const Outcome outcome = RunProgram(start);
    EXPECT_EQ(outcome.status, 3) << outcome.messages;
    EXPECT_NE(outcome.messages.find("velk-batch: a line of the list is longer than 65536 bytes, "
                                    "not solved: " +
                                    std::string(64, 'y') + "...\n"),
              std::string::npos)
        << outcome.messages.substr(0, 300);
    EXPECT_EQ(SummaryCount(outcome.messages, "folders"), 2) << "the longest line names one";
    EXPECT_NE(outcome.output.find("{\"folder\":\"" + longest + "\""), std::string::npos);
    EXPECT_NE(outcome.output.find("{\"folder\":\"a\",\"status\":\"solved\""), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "a" / "velk.out"));
  }
}

TEST_F(BatchTest, ListLineFarLongerThanTheAddressSpaceNamesNoFolder) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's velk-batch cannot run in a small address space";
#else
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  Start start = Batch({"-j", "1"}, std::string(160 << 20, 'z') + "\na\n");
  start.folder = dir;
  start.addressSpace = 96 << 20;
  fs::remove(dir / "a" / "velk.out");
  const Outcome outcome = RunProgram(start);
  EXPECT_EQ(outcome.status, 3) << outcome.messages.substr(0, 300);
  EXPECT_EQ(SummaryCount(outcome.messages, "solved"), 1) << outcome.messages.substr(0, 300);
#endif
}

// velk-batch with fewer threads than it asked for: those it could start solve the folders;
// with none, it ends with 3.
TEST_F(BatchTest, CarriesOnWithTheThreadsItCouldStart) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's velk-batch cannot run in a small address space";
#else
  if (std::string_view(VELK_EMULATOR).find_first_not_of(' ') != std::string_view::npos) {
    GTEST_SKIP() << "an emulator lays out the program's address space itself: the limit does "
                    "not bound the threads it starts; the native build runs this";
  }
  for (const std::string name : {"a", "b", "c"}) {
    fs::create_directories(dir / name);
    WriteFile(dir / name / "velk.in", Example("chain"));
  }
  const struct {
    const char* name;
    std::optional<std::string> list; // else the folders are named on the command line
    rlim_t stack;                    // of each thread
    int status;
    const char* message;
  } rows[] = {
      {"some threads, folders named", std::nullopt, 8 << 20, 0, "worker threads started, no more"},
      {"some threads, a list", "a\nb\nc\n", 8 << 20, 0, "worker threads started, no more"},
      {"no thread, folders named", std::nullopt, rlim_t{1} << 30, 3,
       "no worker thread could be started"},
      {"no thread, a list", "a\nb\nc\n", rlim_t{1} << 30, 3, "the list cannot be read: no thread"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string name : {"a", "b", "c"}) {
      fs::remove(dir / name / "velk.out");
    }
    Start start = Batch({"-j", "1024"}, row.list);
    if (!row.list) {
      start.words.insert(start.words.end(), {"a", "b", "c"});
    }
    start.folder = dir;
    start.addressSpace = 200 << 20;
    start.stack = row.stack;
    const Outcome outcome = RunProgram(start);
    EXPECT_EQ(outcome.status, row.status) << outcome.messages;
    EXPECT_NE(outcome.messages.find(row.message), std::string::npos) << outcome.messages;
    EXPECT_EQ(SummaryCount(outcome.messages, "solved"), row.status == 0 ? 3 : 0);
    EXPECT_EQ(fs::exists(dir / "b" / "velk.out"), row.status == 0);
  }
#endif
}

// Standard output and standard error on one terminal, the list coming in two parts: the
// progress line, drawn after the first, is cleared before each failure line and message of
// the second and drawn again after it; where TERM says the terminal cannot redraw a line,
// there is none.
TEST_F(BatchTest, OtherLinesClearTheProgressLine) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  const std::string clear = "\r\x1b[K";
  const std::vector<std::string> lines = {
      "bad1\tRuntime error 003 at 0000:", "bad2\tRuntime error 003 at 0000:",
      "velk-batch: a line of the list holds a NUL byte"};
  for (const std::optional<std::string>& term :
       {std::optional<std::string>("xterm"), std::optional<std::string>("dumb"),
        std::optional<std::string>()}) {
    SCOPED_TRACE(term.value_or("TERM unset"));
    fs::remove(dir / "a" / "velk.out");
    termios raw{};
    cfmakeraw(&raw); // the bytes as written, no CR before a LF
    int terminal = -1;
    int device = -1;
    ASSERT_EQ(openpty(&terminal, &device, nullptr, &raw, nullptr), 0);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    Start start = Batch({});
    start.folder = dir;
    start.input = ends[0];
    start.output = device;
    start.messages = device;
    start.environment["TERM"] = term;
    Child child(start);
    close(ends[0]);
    close(device);
    ASSERT_EQ(write(ends[1], "a\n", 2), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(700)); // no pipe of the child's to serve
    const std::string later("bad1\nbad2\nx\0y\n", 14);
    ASSERT_EQ(write(ends[1], later.data(), later.size()), static_cast<ssize_t>(later.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    close(ends[1]);
    const Outcome outcome = child.Finish(20);
    EXPECT_EQ(outcome.status, 3);
    const std::string shown = Shown(terminal);
    close(terminal);
    EXPECT_NE(shown.find("solved"), std::string::npos) << shown;
    for (const std::string& line : lines) {
      const std::size_t at = shown.find(line);
      ASSERT_NE(at, std::string::npos) << line << " in " << shown;
      const std::size_t end = shown.find('\n', at);
      ASSERT_NE(end, std::string::npos) << shown;
      if (term == "xterm") {
        ASSERT_GE(at, clear.size()) << shown;
        EXPECT_EQ(shown.substr(at - clear.size(), clear.size()), clear) << line << " in " << shown;
        EXPECT_EQ(shown.substr(end + 1, 2), "\r1")
            << "drawn again after " << line << " in " << shown;
      } else {
        EXPECT_EQ(shown.find_first_of("\r\x1b"), std::string::npos) << shown;
      }
    }
  }
}

// A run that waits for the lock of a velk.out that another program holds ends at the
// interrupt, the older result kept.
TEST_F(BatchTest, InterruptEndsTheWaitForALockedResult) {
  fs::create_directories(dir / "a");
  WriteFile(dir / "a" / "velk.in", Example("chain"));
  WriteFile(dir / "a" / "velk.out", "older\r\n");
  const int holder = open((dir / "a" / "velk.out").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  Start start = Batch({"a"});
  start.folder = dir;
  Child child(start);
  child.Pause(std::chrono::milliseconds(500));
  child.Signal(SIGINT);
  const Outcome outcome = child.Finish(20);
  close(holder);
  EXPECT_EQ(outcome.status, 255) << outcome.messages;
  EXPECT_EQ(outcome.output, "a\tInterrupted (255).\n");
  EXPECT_EQ(ReadFile(dir / "a" / "velk.out"), "older\r\n");
}

// Started with SIGINT ignored, velk-batch keeps waiting for a FIFO through the interrupt, and
// solves the folder once its velk.in is written.
TEST_F(BatchTest, IgnoredStopsStayIgnored) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    fs::remove_all(dir / "a");
    fs::create_directories(dir / "a");
    const fs::path fifo = dir / "a" / "velk.in";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Start start = Batch({"a"});
    start.folder = dir;
    start.ignored = {signal};
    Child child(start);
    child.Pause(std::chrono::milliseconds(500));
    child.Signal(signal);
    child.Pause(std::chrono::milliseconds(500));
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0) << "velk-batch still waits for a writer";
    const std::string input = Example("chain");
    ASSERT_EQ(write(writer, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(writer);
    const Outcome outcome = child.Finish(20);
    EXPECT_EQ(outcome.status, 0) << outcome.messages;
    EXPECT_EQ(ReadFile(dir / "a" / "velk.out"),
              ReadFile(fs::path(VELK_EXAMPLES) / "chain" / "velk.out"));
  }
}

// A closed pipe and a file-size limit fail a write with an error, never end velk-batch by a
// signal: its own output fails with 3, a run's velk.out with 101.
TEST_F(BatchTest, ClosedPipeAndFileSizeLimitAreFailuresOfTheWrite) {
  fs::create_directories(dir / "bad");
  WriteFile(dir / "bad" / "velk.in", "x");
  {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    Start start = Batch({"bad"});
    start.folder = dir;
    start.output = ends[1];
    const Outcome outcome = RunProgram(start);
    close(ends[1]);
    EXPECT_EQ(outcome.status, 3) << outcome.messages;
    EXPECT_NE(outcome.messages.find("standard output could not be written: " +
                                    std::string(std::strerror(EPIPE))),
              std::string::npos)
        << outcome.messages;
  }
  {
    fs::create_directories(dir / "good");
    WriteFile(dir / "good" / "velk.in", Example("chain"));
    const int lines = open((dir / "lines").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(lines, 0);
    Start start = Batch({"good"});
    start.folder = dir;
    start.output = lines;
    start.fileSize = 1; // velk.out's 3 bytes and the failure line do not fit
    const Outcome outcome = RunProgram(start);
    close(lines);
    EXPECT_EQ(outcome.status, 3) << outcome.messages;
    EXPECT_EQ(SummaryCount(outcome.messages, "  failure 101"), 1) << outcome.messages;
    EXPECT_NE(outcome.messages.find("standard output could not be written: " +
                                    std::string(std::strerror(EFBIG))),
              std::string::npos)
        << outcome.messages;
  }
}

// Once an output fails, no further folder starts: the summary counts those not started.
TEST_F(BatchTest, OutputThatFailsStartsNoFurtherFolder) {
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--jsonl /dev/full" : "standard output on /dev/full");
    Start start = Batch({"-j", "1"}, MissingFolders(3000));
    if (json) {
      start.words.insert(start.words.end(), {"--jsonl", "/dev/full"});
    } else {
      start.output = open("/dev/full", O_WRONLY | O_CLOEXEC);
    }
    start.folder = dir;
    const Outcome outcome = RunProgram(start);
    if (!json) {
      close(start.output);
    }
    EXPECT_EQ(outcome.status, 3) << outcome.messages;
    EXPECT_NE(outcome.messages.find(" could not be written: " + std::string(std::strerror(ENOSPC))),
              std::string::npos)
        << outcome.messages;
    EXPECT_GT(SummaryCount(outcome.messages, "not started"), 0) << outcome.messages;
    EXPECT_GT(SummaryCount(outcome.messages, "not written"), 0) << outcome.messages;
  }
}

} // namespace
