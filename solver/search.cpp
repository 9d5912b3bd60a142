#include "solver/network.h"
#include "solver/observer.h"
#include "solver/places.h"
#include "textio/failure_stop.h"

namespace velk {

namespace {

std::uint16_t searchDepth = 0; // the search calls active, the current one included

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

void UpdateRoom(Vertex v) { Assign(room, v, flow[v] < capacity[v]); }

} // namespace

template <typename Watch> void Augment(Watch& watch, Vertex v) {
  ++searchDepth;
  CheckStackRoom(2 * sizeof(Vertex), RoutineCalls + searchDepth, place::Augment);
  Remove(enterable, v);
  entryOrder[entryCount++] = v;
  watch.Entered(v);
  if (capacity[v] < bottleneck) {
    bottleneck = capacity[v]; // dead ends count too: nothing raises it again in the pass
    watch.BottleneckLowered(v);
  }
  if (v == sink) {
    pathFound = true;
  } else {
    // A candidate joined both ways is entered by the forward step, which comes first.
    for (Vertex i = NextCandidate(v, 1); i != 0; i = NextCandidate(v, i + 1)) {
      const bool forward = Contains(link[v], i);
      Augment(watch, i);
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
  for (Vertex v = 1; v <= MaxVertex; ++v) {
    flow[v] = 0;
  }
  for (Vertex v = 1; v <= sink; ++v) {
    UpdateRoom(v);
  }
}

template <typename Watch> void RunPass(Watch& watch) {
  enterable = room;
  pathFound = false;
  bottleneck = UnlimitedCapacity;
  entryCount = 0;
  routeLength = 0;
  Augment(watch, source);
}

template void RunPass<Quiet>(Quiet& watch);
template void RunPass<Observer>(Observer& watch);

void Augment(Vertex v) {
  Quiet quiet;
  Augment(quiet, v);
}

void RunPass() {
  Quiet quiet;
  RunPass(quiet);
}

// A pass depends only on which vertices have room when it starts, and booking it changes
// that only when a vertex entered along an arc fills up: against an arc, a flow only falls.
// So the pass just run repeats, unchanged, until the first of those would fill.
std::int32_t RepeatsOfPass() {
  std::int32_t repeats = UnlimitedCapacity; // the sink is on every route and fills by then
  for (std::int16_t step = 0; step < routeLength; ++step) {
    if (route[step].forward) {
      const Vertex v = route[step].vertex;
      const std::int32_t passesUntilFull = (capacity[v] - flow[v] + bottleneck - 1) / bottleneck;
      if (passesUntilFull < repeats) {
        repeats = passesUntilFull;
      }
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

} // namespace velk
