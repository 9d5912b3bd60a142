#include <algorithm>
#include <memory>

#include "explain/account.h"
#include "explain/system_calls.h"
#include "explain/textbook.h"

namespace explain {

namespace {

using velk::Contains;
using velk::Insert;
using velk::VertexSet;

bool SameSet(const VertexSet& a, const VertexSet& b) {
  return std::equal(std::begin(a.word), std::end(a.word), std::begin(b.word));
}

// Watches the loader number by number and the search pass by pass, from what each event
// hands over alone.
class Recorder final : public velk::Observer {
public:
  Recorder(Account& into, InputTrace& input) : account(into), trace(input) {}

  void NumberRead(Reading what, Vertex vertex, std::int32_t value,
                  const velk::ReadEnd& read) override {
    explain::NumberRead number;
    number.ordinal = ++account.numbersRead;
    number.what = what;
    number.vertex = vertex;
    number.value = value;
    const std::uint64_t end = trace.BytesRead() - read.unread;
    const TextPlace place = trace.TextEndingAt(readTo, end);
    number.offset = place.offset;
    number.length = place.length;
    number.line = place.line;
    number.column = place.column;
    for (std::uint64_t i = 0; i < place.length; ++i) {
      number.text[i] = static_cast<char>(trace.ByteAt(place.offset + i));
    }
    number.next = trace.ByteAt(end);
    readTo = end;
    if (what == Reading::ArcCount) {
      listed = VertexSet{};
      arcInList = 0;
    } else if (what == Reading::Node) {
      number.arc = ++arcInList;
    }
    last = number;
    if (what == Reading::FirstCount || what == Reading::MiddleCount || what == Reading::LastCount) {
      account.counts[static_cast<int>(what)] = number;
      // A count can be the place of a failure two numbers later, and a line of separators
      // can lie between: its bytes are kept now.
      countsAround[static_cast<int>(what)] = trace.Around(place);
    }
    if (read.failure != 0) {
      if (!failing) {
        failing = number;
        readFailed = read.failure != failure::InvalidNumber;
      }
      return;
    }
    Look(number);
  }

  void Entered(Vertex v) override {
    StartPass();
    Insert(pass.entered, v);
  }

  void EnteredAtOnce(const VertexSet& vertices) override {
    StartPass();
    for (int w = 0; w < VertexSet::WordCount; ++w) {
      pass.entered.word[w] |= vertices.word[w];
    }
  }

  // The last call in a pass wins, as it names the vertex that brought the bottleneck to its final
  // value. It must follow the first entry of the pass: StartPass clears the record and would wipe
  // out an earlier setter.
  void BottleneckLowered(Vertex v) override { pass.setBy = v; }

  void NetworkLoaded(const velk::Network& network) override {
    Network& copy = account.network.emplace();
    copy.firstCount = network.firstCount;
    copy.middleCount = network.middleCount;
    copy.lastCount = network.lastCount;
    copy.sink = network.sink;
    std::copy(std::begin(network.capacity), std::end(network.capacity), copy.capacity);
    for (Vertex v = 0; v <= velk::MaxVertex; ++v) {
      copy.link[v] = network.Link(v);
    }
  }

  void PassEnded(const velk::PassEnd& end, const velk::Network& network) override {
    passOpen = false;
    pass.first = account.passCount + 1;
    pass.count = end.repeats == 0 ? 1 : end.repeats;
    pass.reachedSink = end.reachedSink;
    pass.bottleneck = end.bottleneck;
    if (end.reachedSink) {
      pass.route.push_back({velk::source, true});
      for (auto step = end.route.rbegin(); step != end.route.rend(); ++step) {
        pass.route.push_back({step->vertex, step->forward});
      }
      const std::int64_t booked = std::int64_t{end.repeats} * end.bottleneck;
      for (const RouteStep& step : pass.route) {
        const Vertex v = step.vertex;
        if (v != velk::source && step.forward && network.flow[v] + booked >= network.capacity[v]) {
          pass.filled.push_back(v);
        }
      }
    } else {
      // The last pass: nothing is booked after it.
      std::copy(std::begin(network.flow), std::end(network.flow), std::begin(finalFlow));
    }
    account.passCount += pass.count;
    if (!account.passes.empty() && Repeats(account.passes.back(), pass)) {
      account.passes.back().count += pass.count;
      account.passes.back().filled = pass.filled;
    } else {
      account.passes.push_back(pass);
    }
  }

  void RunEnded(const velk::RunEnd& end) override {
    account.exitStatus = end.status & 0xFF;
    account.reportLine = end.reportLine;
    stoppedAt = end.location.place;
  }

  // The number that failed, if one did, and whether its read did.
  std::optional<explain::NumberRead> failing;
  bool readFailed = false;
  // The number read last.
  std::optional<explain::NumberRead> last;
  // The bytes around N, M and K, taken as they were read.
  Excerpt countsAround[3];
  // The flows once the last pass ended: the final ones of a run that solves.
  std::int32_t finalFlow[velk::MaxVertex + 1] = {};
  // The check that stopped the run, 0 for none.
  velk::Place stoppedAt = 0;

private:
  static bool Repeats(const Pass& before, const Pass& next) {
    return before.reachedSink && next.reachedSink && before.first + before.count == next.first &&
           before.route == next.route && before.bottleneck == next.bottleneck &&
           before.setBy == next.setBy && SameSet(before.entered, next.entered);
  }

  void StartPass() {
    // No callback marks the start of a pass, so the first entry after PassEnded opens it and
    // clears the old record.
    if (!passOpen) {
      passOpen = true;
      pass = Pass{};
    }
  }

  // What a careful reader would want pointed out about a number read without failure.
  void Look(const explain::NumberRead& number) {
    // This is the value as 16 bits hold it: 40000 becomes -25536. The checks below use it, so an
    // arc count of 40000 is flagged as negative too.
    const auto stored = static_cast<std::int16_t>(number.value);
    if (number.length == 0) {
      // All reads past the end share one flag, which keeps the first such number and counts the
      // rest. It is remembered by index because the vector may move its elements as it grows.
      if (!pastEnd) {
        pastEnd = account.flags.size();
        account.flags.push_back({FlagKind::ReadPastEnd, number.vertex, 0, 0, number});
      }
      ++account.flags[*pastEnd].count;
    } else if (stored != number.value && account.changedCount++ < std::int64_t{KeptChanges}) {
      account.flags.push_back({FlagKind::Stored16, number.vertex, 0, 0, number});
    }
    if (number.what == Reading::ArcCount && stored < 0) {
      account.flags.push_back({FlagKind::NegativeArcCount, number.vertex, 0, 0, number});
    }
    if (number.what == Reading::Node) {
      ++arcsRead[number.vertex];
      if (stored >= 0 && stored <= velk::MaxNode) {
        const auto target = static_cast<Vertex>(stored + 1);
        if (Contains(listed, target)) {
          Flag& flag = repeated[number.vertex];
          // The flag is filled at the first repeat and only counted up later. A list of 4 4 4
          // gives count 2 and keeps the second number as the place.
          if (flag.count++ == 0) {
            flag = {FlagKind::RepeatedArc, number.vertex, target, 1, number};
          }
        }
        Insert(listed, target);
      }
    }
  }

public:
  // For each vertex: how often its arc list named a node again, and the first such number.
  Flag repeated[velk::MaxVertex + 1] = {};
  std::int64_t arcsRead[velk::MaxVertex + 1] = {};

private:
  Account& account;
  InputTrace& trace;
  std::uint64_t readTo = 0; // the offset behind the last number
  VertexSet listed{};       // the targets of the arc list being read
  std::int32_t arcInList = 0;
  std::optional<std::size_t> pastEnd; // the flag of the numbers read past the end
  bool passOpen = false;
  Pass pass;
};

// What the loaded network holds that a careful reader would want pointed out.
void LookAtNetwork(Account& account, const Recorder& recorder) {
  const Network& network = *account.network;
  const Vertex firstMiddle = static_cast<Vertex>(network.firstCount + 2);
  const Vertex firstLast = static_cast<Vertex>(firstMiddle + network.middleCount);
  const Vertex sink = network.sink;
  std::vector<Flag>& flags = account.flags;
  for (Vertex v = firstMiddle; v < firstLast; ++v) {
    if (network.capacity[v] <= 0) {
      flags.push_back({FlagKind::CapacityNotPositive, v, 0, 0, {}});
    } else if (network.capacity[v] > velk::UnlimitedCapacity) {
      flags.push_back({FlagKind::CapacityAboveUnlimited, v, 0, 0, {}});
    }
  }
  for (Vertex v = 2; v < firstLast; ++v) {
    // This is the first vertex behind v's own group, so a target below it lies in the same group
    // or an earlier one. With N = 2 and M = 3 it is 4 for vertices 2 and 3, and 7 for 4 to 6.
    const Vertex aboveGroup = v < firstMiddle ? firstMiddle : firstLast;
    for (Vertex target = 1; target <= velk::MaxVertex; ++target) {
      if (!Contains(network.link[v], target)) {
        continue;
      }
      // The source and v itself are also below aboveGroup, so they must be tested first or both
      // would be flagged as backward arcs.
      if (target == velk::source) {
        flags.push_back({FlagKind::ArcIntoSource, v, target, 0, {}});
      } else if (target == v) {
        flags.push_back({FlagKind::SelfArc, v, target, 0, {}});
      } else if (target < aboveGroup) {
        flags.push_back({FlagKind::ArcBackward, v, target, 0, {}});
      } else if (target > sink) {
        flags.push_back({FlagKind::ArcPastSink, v, target, 0, {}});
      }
    }
    if (recorder.repeated[v].count > 0) {
      flags.push_back(recorder.repeated[v]);
    }
  }
  // Every search follows arcs either way into vertices of positive capacity, from the source.
  VertexSet reached{};
  Insert(reached, velk::source);
  std::vector<Vertex> waiting{velk::source};
  while (!waiting.empty()) {
    const Vertex v = waiting.back();
    waiting.pop_back();
    for (Vertex i = 1; i <= sink; ++i) {
      // A vertex is marked when it is put on the list, not when it is taken off, so it gets there
      // at most once and the loop ends even with cycles.
      if (!Contains(reached, i) && network.capacity[i] > 0 &&
          (Contains(network.link[v], i) || Contains(network.link[i], v))) {
        Insert(reached, i);
        waiting.push_back(i);
      }
    }
  }
  for (Vertex v = 2; v <= sink; ++v) {
    // A vertex without positive capacity can never be entered, whatever its arcs, so it is not
    // reported as unreachable.
    if (!Contains(reached, v) && network.capacity[v] > 0) {
      flags.push_back({FlagKind::Unreachable, v, 0, 0, {}});
    }
  }
}

// The failure behind the report line, and the number it stands at.
void LocateFailure(Account& account, const Recorder& recorder, const InputTrace& trace,
                   velk::Place stoppedAt) {
  Failure& failure = account.failure.emplace();
  failure.number = account.exitStatus;
  failure.report = account.reportLine;
  failure.place = stoppedAt;
  std::optional<std::size_t> count; // which count failure.at is
  switch (failure.place) {
  case velk::place::ReadCounts:
  case velk::place::ReadCapacity:
  case velk::place::ReadArcCount:
  case velk::place::ReadNode:
    failure.at = recorder.failing;
    failure.readFailed = recorder.readFailed;
    break;
  case velk::place::NodeLimit:
    failure.at = recorder.last;
    break;
  case velk::place::CountLimit:
    // The first count that is negative once stored, else the last one, where the sum
    // passes the limit.
    count = 2;
    for (std::size_t i = 0; i < 3; ++i) {
      if (account.counts[i] && static_cast<std::int16_t>(account.counts[i]->value) < 0) {
        count = i;
        break;
      }
    }
    failure.at = account.counts[*count];
    break;
  default:
    break;
  }
  if (failure.at) {
    const NumberRead& number = *failure.at;
    failure.line = number.line;
    failure.column = number.column;
    const TextPlace text{number.offset, number.length, number.line, number.column};
    // The run stopped at once, so the last bytes read are still kept, a count's perhaps not.
    failure.around = count && trace.ByteAt(number.offset) < 0 ? recorder.countsAround[*count]
                                                              : trace.Around(text);
  }
}

} // namespace

platform::System FilesOfThisProcess() {
  return {&platform::systemCalls, nullptr, platform::CurrentFolder, platform::InterruptFlag()};
}

Account Explain(const std::string& path, const platform::System& beneath) {
  Account account;
  // The run's tables are too large for a thread's stack.
  const auto run = std::make_unique<velk::Run>();
  InputTrace trace;
  Recorder recorder(account, trace);
  WatchedSystem system(path, trace, beneath);
  velk::RunWatched(*run, system.Platform(), recorder);
  account.bytesRead = trace.BytesRead();
  if (account.network) {
    std::copy(std::begin(recorder.arcsRead), std::end(recorder.arcsRead),
              account.network->arcsRead);
    LookAtNetwork(account, recorder);
  }
  // Flags of a kind together, each kind in the order of the input.
  std::stable_sort(account.flags.begin(), account.flags.end(),
                   [](const Flag& a, const Flag& b) { return a.kind < b.kind; });
  if (account.exitStatus == 0) {
    std::copy(std::begin(recorder.finalFlow), std::end(recorder.finalFlow), account.flow);
    account.result = recorder.finalFlow[account.network->sink];
    account.textbookMaxFlow = TextbookMaxFlow(*account.network);
  } else {
    LocateFailure(account, recorder, trace, recorder.stoppedAt);
  }
  return account;
}

} // namespace explain
