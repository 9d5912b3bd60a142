#include "tests/support/plain_walk.h"

#include <algorithm>
#include <iterator>

#include "solver/network.h"
#include "solver/places.h"
#include "textio/failure_stop.h"

namespace plain {

namespace {

using velk::Vertex;
using velk::VertexSet;

// The walk's tables at namespace scope, as the search kept them then, so that its cost is
// what that search cost: every table at a fixed address.
Vertex sink = 0;
std::int16_t capacity[velk::MaxVertex + 1];
std::int32_t flow[velk::MaxVertex + 1];
VertexSet link[velk::MaxVertex + 1];
VertexSet adjacent[velk::MaxVertex + 1];
VertexSet room;
VertexSet enterable;
bool pathFound = false;
std::int16_t bottleneck = 0;
Vertex entryOrder[velk::MaxVertex];
std::int16_t entryCount = 0;
struct RouteStep {
  Vertex vertex;
  bool forward;
};
RouteStep route[velk::MaxVertex];
std::int16_t routeLength = 0;
std::uint16_t searchDepth = 0; // the search calls active, the current one included
velk::Frame* frame = nullptr;  // where each call checks its stack room

// The lowest candidate from `from` on that the pass may enter from v: an arc joins it to v
// in either direction and it is enterable (so it is at most sink); 0 when none is left.
Vertex NextCandidate(Vertex v, int from) {
  int w = from >> 6;
  std::uint64_t below = (std::uint64_t{1} << (from & 63)) - 1;
  for (; w < VertexSet::WordCount; ++w, below = 0) {
    const std::uint64_t open = adjacent[v].word[w] & enterable.word[w] & ~below;
    if (open != 0) {
      return static_cast<Vertex>(w * 64 + __builtin_ctzll(open));
    }
  }
  return 0;
}

void UpdateRoom(Vertex v) { velk::Assign(room, v, flow[v] < capacity[v]); }

void Augment(Vertex v) {
  ++searchDepth;
  velk::CheckStackRoom(*frame, 2 * sizeof(Vertex),
                       static_cast<std::uint16_t>(velk::RoutineCalls + searchDepth),
                       velk::place::Augment);
  velk::Remove(enterable, v);
  entryOrder[entryCount++] = v;
  if (capacity[v] < bottleneck) {
    bottleneck = capacity[v]; // dead ends count too: nothing raises it again in the pass
  }
  if (v == sink) {
    pathFound = true;
  } else {
    // A candidate joined both ways is entered by the forward step, which comes first.
    for (Vertex i = NextCandidate(v, 1); i != 0; i = NextCandidate(v, i + 1)) {
      const bool forward = velk::Contains(link[v], i);
      Augment(i);
      if (pathFound) {
        route[routeLength++] = {i, forward};
        break; // once the sink is entered no step admits a vertex any more
      }
    }
  }
  --searchDepth;
}

void ClearFlows() {
  room = VertexSet{};
  for (Vertex v = 1; v <= velk::MaxVertex; ++v) {
    flow[v] = 0;
  }
  for (Vertex v = 1; v <= sink; ++v) {
    UpdateRoom(v);
  }
}

void RunPass() {
  enterable = room;
  pathFound = false;
  bottleneck = velk::UnlimitedCapacity;
  entryCount = 0;
  routeLength = 0;
  Augment(velk::source);
}

// A pass depends only on which vertices have room when it starts, and booking it changes
// that only when a vertex entered along an arc fills up: so the pass just run repeats,
// unchanged, until the first of those would fill.
std::int32_t RepeatsOfPass() {
  std::int32_t repeats = velk::UnlimitedCapacity; // the sink is on every route
  for (std::int16_t step = 0; step < routeLength; ++step) {
    if (route[step].forward) {
      const Vertex v = route[step].vertex;
      const std::int32_t passesUntilFull = (capacity[v] - flow[v] + bottleneck - 1) / bottleneck;
      repeats = std::min(repeats, passesUntilFull);
    }
  }
  return repeats;
}

void BookRoute(std::int32_t amount) {
  for (std::int16_t step = 0; step < routeLength; ++step) {
    const Vertex v = route[step].vertex;
    flow[v] += route[step].forward ? amount : -amount;
    UpdateRoom(v);
  }
}

} // namespace

void TakeLoadedNetwork(velk::Run& run) {
  frame = &run;
  sink = run.sink;
  std::copy(std::begin(run.capacity), std::end(run.capacity), capacity);
  std::copy(&run.Link(0), &run.Link(0) + velk::MaxVertex + 1, link);
  std::copy(&run.Adjacent(0), &run.Adjacent(0) + velk::MaxVertex + 1, adjacent);
}

WalkResult Walk() {
  WalkResult result;
  ClearFlows();
  for (;;) {
    RunPass();
    ++result.passes;
    result.entered += entryCount;
    if (!pathFound) {
      break;
    }
    BookRoute(RepeatsOfPass() * bottleneck);
  }
  result.sinkFlow = flow[sink];
  return result;
}

} // namespace plain
