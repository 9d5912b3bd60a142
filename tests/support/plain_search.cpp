#include "tests/support/plain_search.h"

#include <algorithm>
#include <cstring>

namespace plain {

namespace {

constexpr int MaxVertex = 203;

struct Solver {
  std::int16_t capacity[MaxVertex + 1];
  std::int32_t flow[MaxVertex + 1];
  unsigned char link[MaxVertex + 1][MaxVertex + 1];
  bool entered[MaxVertex + 1];
  std::int16_t sink;
  bool pathFound;
  std::int16_t bottleneck;
  long lookups;
  Pass* trace; // the pass being recorded, or none

  bool HasRoom(int i) const { return flow[i] < capacity[i]; }

  // Records a step of the route as the calls return, the sink's first.
  void Follow(int step) {
    if (trace != nullptr) {
      trace->route.push_back(step);
    }
  }

  void Augment(int v) {
    entered[v] = true;
    if (trace != nullptr) {
      trace->entered.push_back(v);
    }
    if (capacity[v] < bottleneck) {
      bottleneck = capacity[v];
      if (trace != nullptr) {
        trace->lowered.push_back(v);
      }
    }
    if (v == sink) {
      pathFound = true;
      return;
    }
    for (int i = 1; i <= sink; ++i) {
      lookups += 2;
      if (link[v][i] == 1 && !entered[i] && !pathFound && HasRoom(i)) {
        Augment(i);
        if (pathFound) {
          flow[i] += bottleneck;
          Follow(i);
        }
      }
      if (link[i][v] == 1 && !entered[i] && !pathFound && HasRoom(i)) {
        Augment(i);
        if (pathFound) {
          flow[i] -= bottleneck;
          Follow(-i);
        }
      }
    }
  }
};

// Loads the network of these numbers into s, every flow 0.
void Load(Solver& s, const std::vector<long long>& numbers) {
  std::memset(&s, 0, sizeof s);
  std::size_t next = 0;
  auto read = [&]() -> std::int16_t {
    return static_cast<std::int16_t>(next < numbers.size() ? numbers[next++] : 0);
  };
  const int n = read();
  const int m = read();
  const int k = read();
  s.sink = static_cast<std::int16_t>(n + m + k + 2);
  for (int v = 1; v <= MaxVertex; ++v) {
    s.capacity[v] = 30000;
  }
  for (int v = n + 2; v <= n + m + 1; ++v) {
    s.capacity[v] = read();
  }
  for (int v = 2; v <= n + m + 1; ++v) {
    const int count = read();
    for (int arc = 0; arc < count; ++arc) {
      s.link[v][read() + 1] = 1;
    }
  }
  for (int v = 2; v <= n + 1; ++v) {
    s.link[1][v] = 1;
  }
  for (int v = n + m + 2; v <= s.sink - 1; ++v) {
    s.link[v][s.sink] = 1;
  }
}

// One pass with fresh marks, recorded in trace when there is one.
void RunPass(Solver& s, Pass* trace) {
  std::memset(s.entered, 0, sizeof s.entered);
  s.pathFound = false;
  s.bottleneck = 30000;
  s.trace = trace;
  s.Augment(1);
  if (trace != nullptr) {
    trace->bottleneck = s.bottleneck;
    trace->pathFound = s.pathFound;
    if (s.pathFound) {
      trace->route.push_back(1);
      std::reverse(trace->route.begin(), trace->route.end());
    }
  }
}

Solver& TheSolver() {
  static Solver s; // too large for the stack of a test thread
  return s;
}

} // namespace

Result Solve(const std::vector<long long>& numbers, long lookupBudget, std::vector<Pass>* passes) {
  Solver& s = TheSolver();
  Load(s, numbers);
  Result result;
  result.sink = s.sink;
  do {
    Pass* trace = nullptr;
    if (passes != nullptr) {
      trace = &passes->emplace_back();
    }
    RunPass(s, trace);
    ++result.passes;
    if (lookupBudget >= 0 && s.lookups > lookupBudget) {
      result.passes = -1;
      break;
    }
  } while (s.pathFound);
  result.lookups = s.lookups;
  for (int v = 1; v <= MaxVertex; ++v) {
    result.flow[static_cast<std::size_t>(v)] = s.flow[v];
  }
  return result;
}

Pass OnePass(const std::vector<long long>& numbers, std::array<std::int32_t, 204>& flow) {
  Solver& s = TheSolver();
  Load(s, numbers);
  for (int v = 1; v <= MaxVertex; ++v) {
    s.flow[v] = flow[static_cast<std::size_t>(v)];
  }
  Pass pass;
  RunPass(s, &pass);
  for (int v = 1; v <= MaxVertex; ++v) {
    flow[static_cast<std::size_t>(v)] = s.flow[v];
  }
  return pass;
}

} // namespace plain
