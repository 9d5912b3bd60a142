#include "batch/batch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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
#include "platform/platform.h"
#include "velk/velk.h"

namespace batch {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto Tick = std::chrono::milliseconds(200); // progress redraws, stop checks
constexpr std::size_t ListBlock = 65536;
constexpr int NoHandle = -1; // neither a descriptor nor a handle of a file

bool StopRequested(const int* stop) {
  return stop != nullptr && __atomic_load_n(stop, __ATOMIC_RELAXED) != 0;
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
  Batch(const Options& chosen, const system::Streams& handles, const int* stopFlag)
      : options(chosen), streams(handles), stop(stopFlag),
        threadCount(chosen.threads != 0 ? chosen.threads : system::CoreCount()),
        terminal(system::IsTerminal(handles.messages)),
        wakeBlocked(stopFlag == platform::InterruptFlag()) {}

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
  void WakeBlocked();
  void DrawProgress();
  void Message(const std::string& message) const {
    (void)system::WriteAll(streams.messages, message);
  }
  std::uint64_t Count(std::atomic<std::uint64_t> Tally::*counter) const;
  void WriteSummary() const;
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start).count(); }

  const Options& options;
  const system::Streams& streams;
  const int* stop;
  const unsigned threadCount;
  const bool terminal;
  const bool wakeBlocked;
  Clock::time_point start = Clock::now();

  std::optional<Output> failureLines; // the failed folders' lines
  std::optional<Output> jsonLines;
  int jsonHandle = NoHandle;
  std::string jsonName;

  // The folders not yet taken, in the order of the list.
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> queue;
  bool listEnded = false;
  std::atomic<std::uint64_t> listed{0};

  std::unordered_set<std::string> seen; // the reader's alone
  std::optional<int> listError;         // the system's error of the read that failed
  bool ownFailure = false; // a line of the list held a NUL byte, or the JSON file did not close

  std::unique_ptr<Tally[]> tallies; // one a worker
  // The threads that a stop wakes from a blocked call: each worker while it takes folders,
  // the reader while it reads the list.
  std::mutex wakeMutex;
  std::unique_ptr<const system::Wakeable*[]> working;
  const system::Wakeable* reading = nullptr;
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
    if (const int error = system::CreateOutputFile(jsonName, jsonHandle); error != 0) {
      Message("velk-batch: " + jsonName + " could not be created: " + system::ErrorText(error) +
              "\n");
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
  if (!options.nulSeparated && system::crLfEndsLine && !name.empty() && name.back() == '\r') {
    name.pop_back();
  }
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
  const system::Wakeable self;
  {
    const std::lock_guard lock(wakeMutex);
    reading = &self;
  }
  while (!Halting()) {
    int error = 0;
    const std::ptrdiff_t got = system::ReadList(streams.list, block.get(), ListBlock, error);
    if (got == system::NothingYet) {
      continue;
    }
    if (got == system::ReadFailed) {
      listError = error;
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
  {
    const std::lock_guard lock(wakeMutex);
    reading = nullptr;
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
  system::SeparateFileTable();
  const system::Wakeable self;
  {
    const std::lock_guard lock(wakeMutex);
    working[worker] = &self;
  }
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
  {
    const std::lock_guard lock(wakeMutex);
    working[worker] = nullptr;
  }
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
      if (wakeBlocked && StopRequested(stop)) {
        WakeBlocked();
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

// A worker blocked in a call (an open of a FIFO that nobody writes), or the reader in a read
// of the list, returns from it cut short; the call then sees the stop.
void Batch::WakeBlocked() {
  const std::lock_guard lock(wakeMutex);
  for (std::size_t worker = 0; worker < threadCount; ++worker) {
    if (working[worker] != nullptr) {
      working[worker]->Wake();
    }
  }
  if (reading != nullptr) {
    reading->Wake();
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
  working = std::make_unique<const system::Wakeable*[]>(threadCount);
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
  if (jsonHandle != NoHandle) {
    const int error = system::CloseFile(jsonHandle);
    if (error != 0 && !jsonLines->Failed()) {
      Message("velk-batch: " + jsonName + " could not be written: " + system::ErrorText(error) +
              "\n");
      ownFailure = true;
    }
  }
  if (progressShown) {
    Message("\r\x1b[K");
  }
  if (listError) {
    Message("velk-batch: the list of folders could not be read: " + system::ErrorText(*listError) +
            "\n");
  }
  if (failureLines && failureLines->Failed()) {
    Message("velk-batch: standard output could not be written: " +
            system::ErrorText(failureLines->Error()) + "\n");
  }
  if (jsonLines && jsonLines->Failed()) {
    Message("velk-batch: " + jsonName +
            " could not be written: " + system::ErrorText(jsonLines->Error()) + "\n");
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

int RunBatch(const Options& options, const system::Streams& streams, const int* stop) {
  Batch batch(options, streams, stop);
  return batch.Run();
}

} // namespace batch
