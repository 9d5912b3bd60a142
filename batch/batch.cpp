#include "batch/batch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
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
constexpr std::size_t LongestLine = 65536; // of the list; a longer line names no folder
constexpr std::size_t LineShown = 64;      // of a line too long, in its message
constexpr int NoHandle = -1;               // neither a descriptor nor a handle of a file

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
        wakeBlocked(stopFlag == platform::InterruptFlag()) {
    if (system::CanRedrawLine(handles.messages)) {
      screen.emplace(handles.messages, stopFlag);
    }
  }

  int Run();

private:
  int OpenOutputs();
  bool HoldsJsonFile(const std::string& folder, const system::FileIdentity& json);
  bool RefuseAny(const std::vector<std::string>& folders, const system::FileIdentity& json);
  bool StartThreads(std::thread& reader, std::vector<std::thread>& workers);
  void Keep(std::string name, std::vector<std::string>& kept);
  void Add(std::vector<std::string>& names);
  void EndList();
  void ReadList();
  void TakeLine(std::string& name, std::vector<std::string>& kept);
  void Append(std::string& name, std::string_view bytes);
  void Work(std::size_t worker, velk::Solver& solver);
  void Record(std::string_view folder, const velk::Outcome& outcome, Tally& tally,
              std::string& line);
  bool OutputFailed() const {
    return (failureLines && failureLines->Failed()) || (jsonLines && jsonLines->Failed());
  }
  bool Halting() const {
    return StopRequested(stop) || OutputFailed() || halt.load(std::memory_order_relaxed);
  }
  void Supervise();
  void WakeBlocked();
  void DrawProgress();
  void Message(const std::string& message);
  void ReportOutput(const std::optional<Output>& output, const std::string& name);
  std::uint64_t Count(std::atomic<std::uint64_t> Tally::*counter) const;
  void WriteSummary();
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start).count(); }

  const Options& options;
  const system::Streams& streams;
  const int* stop;
  const unsigned threadCount;
  unsigned started = 0; // of the worker threads
  const bool wakeBlocked;
  Clock::time_point start = Clock::now();
  std::optional<Screen> screen; // where the progress line is drawn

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
  bool overlong = false;   // the reader is dropping the rest of a line too long
  std::optional<system::FileIdentity> jsonFile;
  std::atomic<bool> halt{false}; // a folder that holds the JSON file was taken, or no worker
                                 // could start

  std::unique_ptr<Tally[]> tallies; // one a worker
  // The threads that a stop wakes from a blocked call: each worker while it takes folders,
  // the reader while it reads the list.
  std::mutex wakeMutex;
  std::unique_ptr<const system::Wakeable*[]> working;
  const system::Wakeable* reading = nullptr;
  std::mutex endMutex;
  std::condition_variable ended;
  unsigned finishedWorkers = 0;
};

void Batch::Message(const std::string& message) {
  const auto write = [&] { return system::WriteAll(streams.messages, message, stop); };
  (void)(screen ? screen->Around(write) : write());
}

// 0, or the status that ends the batch before it starts.
int Batch::OpenOutputs() {
  Screen* const terminal = screen ? &*screen : nullptr;
  if (options.jsonl && *options.jsonl == "-") {
    jsonLines.emplace(streams.output, stop, terminal);
    jsonName = "standard output";
    return 0;
  }
  failureLines.emplace(streams.output, stop, terminal);
  if (options.jsonl) {
    jsonName = *options.jsonl;
    const int error = system::CreateOutputFile(jsonName, stop, jsonHandle);
    if (error == system::OpenStopped) {
      return Interrupted;
    }
    if (error != 0) {
      Message("velk-batch: " + jsonName + " could not be created: " + system::ErrorText(error) +
              "\n");
      return OwnFileFailed;
    }
    jsonLines.emplace(jsonHandle, stop, terminal);
    if (system::FileIdentity identity{}; system::IdentityOfHandle(jsonHandle, identity)) {
      jsonFile = identity;
    }
  }
  return 0;
}

// Whether the folder's velk.in or velk.out is the JSON file itself, which a run there would
// read as its input or write over; said as a message.
bool Batch::HoldsJsonFile(const std::string& folder, const system::FileIdentity& json) {
  for (const char* leaf : {"velk.in", "velk.out"}) {
    if (system::FileIdentity identity{};
        system::IdentityIn(folder, leaf, identity) && identity == json) {
      std::string message = "velk-batch: ";
      AppendEscaped(message, folder);
      Message(message + "/" + leaf + " is the file of --jsonl " + jsonName + ", not solved\n");
      return true;
    }
  }
  return false;
}

bool Batch::RefuseAny(const std::vector<std::string>& folders, const system::FileIdentity& json) {
  bool any = false;
  for (const std::string& folder : folders) {
    any = HoldsJsonFile(folder, json) || any;
  }
  return any;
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

// The bytes of a line, until it is longer than a line may be: then it is reported at once,
// and the rest of it, up to its separator, is dropped.
void Batch::Append(std::string& name, std::string_view bytes) {
  if (overlong) {
    return;
  }
  if (name.size() + bytes.size() <= LongestLine) {
    name.append(bytes);
    return;
  }
  name.append(bytes.substr(0, LineShown));
  std::string message = "velk-batch: a line of the list is longer than " +
                        std::to_string(LongestLine) + " bytes, not solved: ";
  AppendEscaped(message, std::string_view(name).substr(0, LineShown));
  Message(message + "...\n");
  ownFailure = true;
  overlong = true;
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
      Append(name, bytes.substr(from, end - from));
      if (!overlong) {
        TakeLine(name, kept);
      }
      overlong = false;
    }
    Append(name, bytes.substr(from));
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

void Batch::Work(std::size_t worker, velk::Solver& solver) {
  system::SeparateFileTable();
  const system::Wakeable self;
  {
    const std::lock_guard lock(wakeMutex);
    working[worker] = &self;
  }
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
    if (jsonFile && HoldsJsonFile(folder, *jsonFile)) {
      halt.store(true, std::memory_order_relaxed);
      break;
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
  std::string line = std::to_string(count);
  if (known) {
    line += "/" + std::to_string(listed.load(std::memory_order_relaxed));
  }
  char rest[96];
  (void)std::snprintf(rest, sizeof rest, " folders  %.0f/s  %llu failed  %.1f s",
                      seconds > 0 ? static_cast<double>(count) / seconds : 0.0,
                      static_cast<unsigned long long>(Count(&Tally::failed)), seconds);
  screen->Draw(line + rest);
}

// Once the batch halts, the supervisor only wakes the threads, every tick until they have
// ended: it writes nothing that could wait, and a wake that came just before a call began
// comes again.
void Batch::Supervise() {
  std::unique_lock lock(endMutex);
  while (!ended.wait_for(lock, Tick, [&] { return finishedWorkers == started; })) {
    lock.unlock();
    if (Halting()) {
      ready.notify_all();
      if (wakeBlocked && StopRequested(stop)) {
        WakeBlocked();
      }
    } else {
      if (failureLines) {
        failureLines->FlushUnlessBusy();
      }
      if (jsonLines) {
        jsonLines->FlushUnlessBusy();
      }
      if (screen) {
        DrawProgress();
      }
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
void Batch::WriteSummary() {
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
  std::uint64_t lost = 0;
  for (std::optional<Output>* output : {&failureLines, &jsonLines}) {
    lost += *output ? (*output)->LinesNotWritten() : 0;
  }
  if (lost > 0) {
    row("not written", lost);
  }
  (void)std::snprintf(line, sizeof line, "%-14s%10.3f s\n%-14s%10.0f folders/s\n", "wall time",
                      seconds, "rate", seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
  summary += line;
  Message(summary);
}

// The output's failure, and how many of its lines it did not write.
void Batch::ReportOutput(const std::optional<Output>& output, const std::string& name) {
  if (!output || !output->Failed()) {
    return;
  }
  const int error = output->Error();
  const std::string why =
      error == system::NotTaken
          ? "nothing taken for " + std::to_string(system::GiveUpSeconds) + " s after the stop"
          : system::ErrorText(error);
  Message("velk-batch: " + name + " could not be written: " + why + "\n");
}

// The reader, when there is a list, and as many of the workers as the system lets start.
// False, with the reason said, when it lets none start, or not the reader.
bool Batch::StartThreads(std::thread& reader, std::vector<std::thread>& workers) {
  // A thread that the system cannot give throws std::system_error; a worker's solver is made
  // before its thread, so that a worker that starts has the memory it needs (or
  // std::bad_alloc is thrown here).
  try {
    if (options.folders.empty()) {
      reader = std::thread([this] { ReadList(); });
    } else {
      EndList();
    }
  } catch (const std::exception& error) {
    Message(std::string("velk-batch: the list cannot be read: no thread: ") + error.what() + "\n");
    return false;
  }
  workers.reserve(threadCount);
  try {
    for (; started < threadCount; ++started) {
      auto solver = std::make_unique<velk::Solver>();
      workers.emplace_back(
          [this, worker = started, own = std::move(solver)] { Work(worker, *own); });
    }
  } catch (const std::exception& error) {
    Message(started == 0
                ? std::string("velk-batch: no worker thread could be started: ") + error.what() +
                      "\n"
                : "velk-batch: " + std::to_string(started) + " of " + std::to_string(threadCount) +
                      " worker threads started, no more: " + error.what() + "\n");
  }
  return started > 0;
}

int Batch::Run() {
  tallies = std::make_unique<Tally[]>(threadCount);
  working = std::make_unique<const system::Wakeable*[]>(threadCount);
  std::vector<std::string> kept;
  for (const std::string& folder : options.folders) {
    Keep(folder, kept);
  }
  // A JSON file that a named folder holds is refused before it is emptied, and once more as
  // the file opened, which a link may have named.
  if (system::FileIdentity json{};
      options.jsonl && *options.jsonl != "-" && system::IdentityOf(*options.jsonl, json)) {
    jsonName = *options.jsonl;
    if (RefuseAny(kept, json)) {
      return OwnFileFailed;
    }
  }
  if (const int status = OpenOutputs(); status != 0) {
    return status;
  }
  if (jsonFile && RefuseAny(kept, *jsonFile)) {
    (void)system::CloseFile(jsonHandle);
    return OwnFileFailed;
  }
  Add(kept);
  std::thread reader;
  std::vector<std::thread> workers;
  if (!StartThreads(reader, workers)) {
    halt.store(true, std::memory_order_relaxed); // ends the reader, if it started
    ownFailure = true;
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
  if (screen) {
    screen->Erase();
  }
  if (listError) {
    Message("velk-batch: the list of folders could not be read: " + system::ErrorText(*listError) +
            "\n");
  }
  ReportOutput(failureLines, "standard output");
  ReportOutput(jsonLines, jsonName);
  WriteSummary();
  if (StopRequested(stop)) {
    return Interrupted;
  }
  if (listError || ownFailure || halt || OutputFailed()) {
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
