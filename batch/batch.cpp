#include "batch/batch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "batch/names.h"
#include "batch/output.h"
#include "velk/velk.h"

namespace batch {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto Tick = std::chrono::milliseconds(200); // progress redraws, stop checks
constexpr int ListPollMilliseconds = 100;
constexpr std::size_t ListBlock = 65536;

bool StopRequested(const int* stop) {
  return stop != nullptr && __atomic_load_n(stop, __ATOMIC_RELAXED) != 0;
}

unsigned CoreCount() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

bool InterruptHasHandler() {
  struct sigaction current {};
  return sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler != SIG_DFL &&
         current.sa_handler != SIG_IGN;
}

// The report line without its line end; a stopped run has none.
std::string_view ReportText(const velk::Outcome& outcome) {
  std::string_view report(outcome.report);
  while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) {
    report.remove_suffix(1);
  }
  return report;
}

void AppendJsonLine(std::string& line, std::string_view folder, const velk::Outcome& outcome) {
  line += "{\"folder\":";
  if (!AppendJsonString(line, folder)) {
    line += ",\"folder_bytes\":";
    AppendJsonBytes(line, folder);
  }
  if (outcome.number == 0) {
    line += ",\"status\":\"solved\",\"result\":";
    line += std::to_string(outcome.result);
  } else {
    line += ",\"status\":\"failed\",\"failure\":";
    line += std::to_string(outcome.number);
    line += ",\"report\":";
    AppendJsonString(line, ReportText(outcome));
  }
  line += "}\n";
}

void AppendFailureLine(std::string& line, std::string_view folder, const velk::Outcome& outcome) {
  AppendEscaped(line, folder);
  line += '\t';
  const std::string_view report = ReportText(outcome);
  if (report.empty()) {
    line += "Interrupted (";
    line += std::to_string(outcome.number);
    line += ").";
  } else {
    line += report;
  }
  line += '\n';
}

// What one worker counted, on a cache line of its own: the progress line reads done and
// failed while the worker counts.
struct alignas(64) Tally {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> failed{0};
  std::map<int, std::uint64_t> failures; // by failure number, the worker's alone until the end
};

class Batch {
public:
  Batch(const Options& chosen, const Streams& descriptors, const int* stopFlag)
      : options(chosen), streams(descriptors), stop(stopFlag),
        threadCount(chosen.threads != 0 ? chosen.threads : CoreCount()),
        terminal(::isatty(descriptors.messages) == 1), wakeWorkers(InterruptHasHandler()) {}

  int Run();

private:
  bool OpenOutputs();
  void Keep(std::string name, std::vector<std::string>& kept);
  void Add(std::vector<std::string>& names);
  void EndList();
  void ReadList();
  void TakeLine(std::string& name, std::vector<std::string>& kept);
  void Work(std::size_t worker);
  void Record(std::string_view folder, const velk::Outcome& outcome, Tally& tally,
              std::string& line);
  bool OutputFailed() const {
    return (failureLines && failureLines->Failed()) || (jsonLines && jsonLines->Failed());
  }
  bool Halting() const { return StopRequested(stop) || OutputFailed(); }
  void Supervise();
  void DrawProgress();
  void Message(const std::string& message) const { (void)WriteAll(streams.messages, message); }
  std::uint64_t Count(std::atomic<std::uint64_t> Tally::*counter) const;
  void WriteSummary() const;
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start).count(); }

  const Options& options;
  const Streams& streams;
  const int* stop;
  const unsigned threadCount;
  const bool terminal;
  const bool wakeWorkers;
  Clock::time_point start = Clock::now();

  std::optional<Output> failureLines; // the failed folders' lines
  std::optional<Output> jsonLines;
  int jsonHandle = -1;
  std::string jsonName;

  // The folders not yet taken, in the order of the list.
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> queue;
  bool listEnded = false;
  std::atomic<std::uint64_t> listed{0};

  std::unordered_set<std::string> seen; // the reader's alone
  std::optional<int> listError;         // errno of the read that failed
  bool ownFailure = false; // a line of the list held a NUL byte, or the JSON file did not close

  std::unique_ptr<Tally[]> tallies; // one a worker
  std::unique_ptr<std::atomic<bool>[]> finished;
  std::vector<pthread_t> workerHandles;
  std::mutex endMutex;
  std::condition_variable ended;
  unsigned finishedWorkers = 0;
  bool progressShown = false;
};

bool Batch::OpenOutputs() {
  if (options.jsonl && *options.jsonl == "-") {
    jsonLines.emplace(streams.output);
    jsonName = "standard output";
    return true;
  }
  failureLines.emplace(streams.output);
  if (options.jsonl) {
    jsonName = *options.jsonl;
    jsonHandle = ::open(jsonName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (jsonHandle < 0) {
      Message("velk-batch: " + jsonName + " could not be created: " + std::strerror(errno) + "\n");
      return false;
    }
    jsonLines.emplace(jsonHandle);
  }
  return true;
}

// A name of the list, kept for the workers unless it is empty, of another shard or named
// before.
void Batch::Keep(std::string name, std::vector<std::string>& kept) {
  if (name.empty() ||
      (options.shards > 1 && ShardHash(name) % options.shards + 1 != options.shard)) {
    return;
  }
  if (seen.insert(name).second) {
    kept.push_back(std::move(name));
  }
}

// Hands the names over to the workers at once: one lock and one wake-up for a block.
void Batch::Add(std::vector<std::string>& names) {
  if (names.empty()) {
    return;
  }
  {
    const std::lock_guard lock(mutex);
    for (std::string& name : names) {
      queue.push_back(std::move(name));
    }
  }
  listed.fetch_add(names.size(), std::memory_order_relaxed);
  names.clear();
  ready.notify_all();
}

void Batch::EndList() {
  {
    const std::lock_guard lock(mutex);
    listEnded = true;
  }
  ready.notify_all();
}

// A name of a list of lines can hold no NUL byte, which no folder's name holds either.
void Batch::TakeLine(std::string& name, std::vector<std::string>& kept) {
  if (!options.nulSeparated && name.find('\0') != std::string::npos) {
    std::string message = "velk-batch: a line of the list holds a NUL byte, not solved: ";
    AppendEscaped(message, name);
    Message(message + "\n");
    ownFailure = true;
  } else {
    Keep(std::move(name), kept);
  }
  name.clear();
}

void Batch::ReadList() {
  const char separator = options.nulSeparated ? '\0' : '\n';
  std::unique_ptr<char[]> block(new char[ListBlock]);
  std::string name;
  std::vector<std::string> kept;
  while (!Halting()) {
    // A list that comes slowly (a terminal, a pipe from find) is waited for in short steps,
    // so that a stop is seen.
    pollfd waiting{streams.list, POLLIN, 0};
    const int events = ::poll(&waiting, 1, ListPollMilliseconds);
    if (events == 0 || (events < 0 && errno == EINTR)) {
      continue;
    }
    const ssize_t got = ::read(streams.list, block.get(), ListBlock);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      listError = errno;
      break;
    }
    if (got == 0) {
      if (!name.empty()) {
        TakeLine(name, kept);
        Add(kept);
      }
      break;
    }
    const std::string_view bytes(block.get(), static_cast<std::size_t>(got));
    std::size_t from = 0;
    for (std::size_t end; (end = bytes.find(separator, from)) != std::string_view::npos;
         from = end + 1) {
      name.append(bytes.substr(from, end - from));
      TakeLine(name, kept);
    }
    name.append(bytes.substr(from));
    Add(kept);
  }
  EndList();
}

void Batch::Record(std::string_view folder, const velk::Outcome& outcome, Tally& tally,
                   std::string& line) {
  if (outcome.number != 0) {
    ++tally.failures[outcome.number];
    tally.failed.fetch_add(1, std::memory_order_relaxed);
  }
  tally.done.fetch_add(1, std::memory_order_relaxed);
  if (jsonLines) {
    line.clear();
    AppendJsonLine(line, folder, outcome);
    jsonLines->Write(line);
  }
  if (failureLines && outcome.number != 0) {
    line.clear();
    AppendFailureLine(line, folder, outcome);
    failureLines->Write(line);
  }
}

void Batch::Work(std::size_t worker) {
#if defined(CLONE_FILES) && !defined(__SANITIZE_THREAD__)
  // A descriptor table of its own (a copy of the process's, standard streams and the JSON
  // file included): the opens and closes of the runs on other threads then never wait for
  // the one table's lock, which otherwise costs more than the files themselves.
  // ThreadSanitizer knows one table a process: a number that two tables use at once would
  // look like a race to it.
  (void)::unshare(CLONE_FILES);
#endif
  velk::Solver solver;
  std::string line;
  std::string folder;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      ready.wait(lock, [&] { return !queue.empty() || listEnded || Halting(); });
      if (Halting() || queue.empty()) {
        break;
      }
      folder = std::move(queue.front());
      queue.pop_front();
    }
    Record(folder, solver.SolveFolder(folder.c_str(), stop), tallies[worker], line);
  }
  finished[worker].store(true);
  {
    const std::lock_guard lock(endMutex);
    ++finishedWorkers;
  }
  ended.notify_all();
}

void Batch::DrawProgress() {
  const double seconds = Seconds();
  const std::uint64_t count = Count(&Tally::done);
  bool known = false;
  {
    const std::lock_guard lock(mutex);
    known = listEnded;
  }
  std::string line = "\r" + std::to_string(count);
  if (known) {
    line += "/" + std::to_string(listed.load(std::memory_order_relaxed));
  }
  char rest[96];
  (void)std::snprintf(rest, sizeof rest, " folders  %.0f/s  %llu failed  %.1f s\x1b[K",
                      seconds > 0 ? static_cast<double>(count) / seconds : 0.0,
                      static_cast<unsigned long long>(Count(&Tally::failed)), seconds);
  Message(line + rest);
  progressShown = true;
}

void Batch::Supervise() {
  std::unique_lock lock(endMutex);
  while (!ended.wait_for(lock, Tick, [&] { return finishedWorkers == threadCount; })) {
    lock.unlock();
    if (Halting()) {
      ready.notify_all();
      if (wakeWorkers && StopRequested(stop)) {
        // A worker blocked in a call (an open of a FIFO that nobody writes) returns from it
        // at a signal; the call then sees the stop.
        for (std::size_t worker = 0; worker < threadCount; ++worker) {
          if (!finished[worker].load()) {
            (void)pthread_kill(workerHandles[worker], SIGINT);
          }
        }
      }
    }
    if (failureLines) {
      failureLines->Flush();
    }
    if (jsonLines) {
      jsonLines->Flush();
    }
    if (terminal) {
      DrawProgress();
    }
    lock.lock();
  }
}

std::uint64_t Batch::Count(std::atomic<std::uint64_t> Tally::*counter) const {
  std::uint64_t sum = 0;
  for (std::size_t worker = 0; worker < threadCount; ++worker) {
    sum += (tallies[worker].*counter).load(std::memory_order_relaxed);
  }
  return sum;
}

// Once the workers have ended.
void Batch::WriteSummary() const {
  const double seconds = Seconds();
  const std::uint64_t count = Count(&Tally::done);
  const std::uint64_t failures = Count(&Tally::failed);
  std::map<int, std::uint64_t> byNumber;
  for (std::size_t worker = 0; worker < threadCount; ++worker) {
    for (const auto& [number, folders] : tallies[worker].failures) {
      byNumber[number] += folders;
    }
  }
  char line[128];
  std::string summary;
  const auto row = [&](const char* name, std::uint64_t value) {
    (void)std::snprintf(line, sizeof line, "%-14s%10llu\n", name,
                        static_cast<unsigned long long>(value));
    summary += line;
  };
  row("folders", listed.load());
  row("solved", count - failures);
  row("failed", failures);
  for (const auto& [number, folders] : byNumber) {
    (void)std::snprintf(line, sizeof line, "  failure %-5d%9llu\n", number,
                        static_cast<unsigned long long>(folders));
    summary += line;
  }
  if (count < listed.load()) {
    row("not started", listed.load() - count);
  }
  (void)std::snprintf(line, sizeof line, "%-14s%10.3f s\n%-14s%10.0f folders/s\n", "wall time",
                      seconds, "rate", seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
  summary += line;
  Message(summary);
}

int Batch::Run() {
  if (!OpenOutputs()) {
    return OwnFileFailed;
  }
  tallies = std::make_unique<Tally[]>(threadCount);
  finished = std::make_unique<std::atomic<bool>[]>(threadCount);
  std::vector<std::string> kept;
  for (const std::string& folder : options.folders) {
    Keep(folder, kept);
  }
  Add(kept);
  std::thread reader;
  if (options.folders.empty()) {
    reader = std::thread([this] { ReadList(); });
  } else {
    EndList();
  }
  std::vector<std::thread> workers;
  workers.reserve(threadCount);
  for (std::size_t worker = 0; worker < threadCount; ++worker) {
    workers.emplace_back([this, worker] { Work(worker); });
    workerHandles.push_back(workers.back().native_handle());
  }
  Supervise();
  for (std::thread& worker : workers) {
    worker.join();
  }
  if (reader.joinable()) {
    reader.join();
  }
  if (failureLines) {
    failureLines->Flush();
  }
  if (jsonLines) {
    jsonLines->Flush();
  }
  if (jsonHandle >= 0 && ::close(jsonHandle) != 0 && jsonLines && !jsonLines->Failed()) {
    Message("velk-batch: " + jsonName + " could not be written: " + std::strerror(errno) + "\n");
    ownFailure = true;
  }
  if (progressShown) {
    Message("\r\x1b[K");
  }
  if (listError) {
    Message(std::string("velk-batch: the list of folders could not be read: ") +
            std::strerror(*listError) + "\n");
  }
  if (failureLines && failureLines->Failed()) {
    Message(std::string("velk-batch: standard output could not be written: ") +
            std::strerror(failureLines->Error()) + "\n");
  }
  if (jsonLines && jsonLines->Failed()) {
    Message("velk-batch: " + jsonName +
            " could not be written: " + std::strerror(jsonLines->Error()) + "\n");
  }
  WriteSummary();
  if (StopRequested(stop)) {
    return Interrupted;
  }
  if (listError || ownFailure || OutputFailed()) {
    return OwnFileFailed;
  }
  return Count(&Tally::failed) == 0 ? AllSolved : SomeFailed;
}

} // namespace

int RunBatch(const Options& options, const Streams& streams, const int* stop) {
  Batch batch(options, streams, stop);
  return batch.Run();
}

} // namespace batch
