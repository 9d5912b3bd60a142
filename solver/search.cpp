#include "solver/search.h"
#include "solver/run.h"

#include <algorithm>
#include <cassert>

#include "solver/observer.h"
#include "solver/places.h"
#include "textio/failure_stop.h"

namespace velk {

// Forward and backward steps admit a vertex by the same test, so a pass is a depth-first walk
// over the arcs taken both ways, among the enterable vertices. A vertex that the walk enters
// and leaves without reaching the sink has entered exactly the enterable vertices joined to
// it through enterable vertices: its dead component. Entering it again, while the same
// vertices are enterable and none joined to them is, enters them again in the same order,
// and only lowers the bottleneck. The walk remembers such components and takes them in one
// step; the conditions are tested on every use, so what it remembers is never wrong, only
// at times of no use.
using walk::Closed;
using walk::Level;
using walk::Taken;

inline void Run::UpdateRoom(Vertex v) { Assign(room, v, flow[v] < capacity[v]); }

// Lowers the bottleneck to least, the capacity of vertex at, where that is below it.
template <typename Watch> void Run::LowerTo(Watch& watch, std::int16_t least, Vertex at) {
  if (least < bottleneck) {
    bottleneck = least; // dead ends count too: nothing raises it again in the pass
    bottleneckAt = at;
    watch.BottleneckLowered(at);
  }
}
template <typename Watch> void Run::LowerTo(Watch& watch, Vertex v) {
  LowerTo(watch, capacity[v], v);
}

inline void Run::Log(Vertex v, Taken taken, int run) {
  entries[entryCount++] = {v, taken, static_cast<std::uint8_t>(run)};
}

// Remembers a dead component from its entries in the log.
void Run::Remember(const Closed& done) {
  walk::DeadComponent component{{}, {}, UnlimitedCapacity, 0};
  VertexSet rim{};
  auto consider = [&](std::int16_t least, Vertex at) {
    if (least < component.least) {
      component.least = least; // strictly: among equals the one entered first stays
      component.leastAt = at;
    }
  };
  for (int e = done.firstEntry; e < done.endEntry; ++e) {
    const walk::Entry& entry = entries[e];
    switch (entry.taken) {
    case Taken::Alone:
      Insert(component.members, entry.vertex);
      rim = rim | adjacent[entry.vertex];
      consider(capacity[entry.vertex], entry.vertex);
      break;
    case Taken::Component: {
      const walk::DeadComponent& inner = dead[entry.vertex];
      component.members = component.members | inner.members;
      rim = rim | inner.rim;
      consider(inner.least, inner.leastAt);
      break;
    }
    case Taken::Leaves: {
      const VertexSet& run = runs[entry.run];
      component.members = component.members | run;
      rim = rim | leaves[entry.vertex].rim; // of every leaf known there: enough
      for (int w = 0; w < VertexSet::WordCount; ++w) {
        for (std::uint64_t bits = run.word[w]; bits != 0; bits &= bits - 1) {
          const auto leaf = static_cast<Vertex>(w * 64 + __builtin_ctzll(bits));
          consider(capacity[leaf], leaf);
        }
      }
      break;
    }
    }
  }
  component.rim = Without(rim, component.members);
  dead[done.vertex] = component;
  Insert(deadKnown, done.vertex);
  Insert(remembered, done.vertex);
}

// Marks v entered at this depth of the walk, as a call of its own would.
template <typename Watch> void Run::Mark(Watch& watch, Vertex v, int depth) {
  CheckStackRoom(*this, 2 * sizeof(Vertex), static_cast<std::uint16_t>(RoutineCalls + depth),
                 place::Augment);
  Remove(enterable, v);
  watch.Entered(v);
  LowerTo(watch, v);
}

// Remembers a leaf that the scan of parent entered.
inline void Run::RememberLeaf(Vertex parent, Vertex leaf) {
  walk::Leaves& known = leaves[parent];
  if (!Contains(leavesKnown, parent)) {
    known = walk::Leaves{{}, {}, UnlimitedCapacity};
    Insert(leavesKnown, parent);
  }
  Insert(known.members, leaf);
  Insert(remembered, leaf);
  known.rim = known.rim | adjacent[leaf];
  if (capacity[leaf] < known.least) {
    known.least = capacity[leaf];
  }
}

// Takes, from candidate c on, the run of v's enterable candidates that are known leaves, up
// to the first that is not, and moves the scan's place `next` there; false when c is not
// one or a leaf may have gained a way on.
template <typename Watch> bool Run::TakeLeaves(Watch& watch, Vertex v, Vertex c, int& next) {
  if (!Contains(leavesKnown, v) || !Contains(leaves[v].members, c) ||
      Intersects(leaves[v].rim, enterable)) {
    return false;
  }
  const walk::Leaves& known = leaves[v];
  VertexSet& run = runs[runCount];
  run = VertexSet{};
  next = sink + 1;
  std::uint64_t below = (std::uint64_t{1} << (c & 63)) - 1;
  for (int w = c >> 6; w < VertexSet::WordCount; ++w, below = 0) {
    const std::uint64_t open = adjacent[v].word[w] & enterable.word[w] & ~below;
    const std::uint64_t unknown = open & ~known.members.word[w];
    if (unknown == 0) {
      run.word[w] = open;
      continue;
    }
    const std::uint64_t stop = unknown & (0 - unknown);
    run.word[w] = open & (stop - 1);
    next = w * 64 + __builtin_ctzll(stop);
    break;
  }
  enterable = Without(enterable, run);
  watch.EnteredAtOnce(run);
  Log(v, Taken::Leaves, runCount++);
  // The capacities are read only when one of them may lower the bottleneck, and only until
  // none further on can.
  for (int w = c >> 6; w < VertexSet::WordCount && known.least < bottleneck; ++w) {
    for (std::uint64_t bits = run.word[w]; bits != 0 && known.least < bottleneck;
         bits &= bits - 1) {
      LowerTo(watch, static_cast<Vertex>(w * 64 + __builtin_ctzll(bits)));
    }
  }
  return true;
}

// Takes the dead component remembered under candidate c, if it still holds.
template <typename Watch> bool Run::TakeDead(Watch& watch, Vertex c) {
  if (!Contains(deadKnown, c)) {
    return false;
  }
  const walk::DeadComponent& component = dead[c];
  if (!Includes(enterable, component.members) || Intersects(component.rim, enterable)) {
    return false;
  }
  enterable = Without(enterable, component.members);
  watch.EnteredAtOnce(component.members);
  Log(c, Taken::Component);
  LowerTo(watch, component.least, component.leastAt);
  return true;
}

// Keeps a closed level to be remembered. Rare, so kept out of the walk's loop, as is the
// remembering.
[[gnu::noinline]] void Run::Defer(const Level& closed) {
  pending[pendingCount++] = {closed.vertex, closed.firstEntry, closed.endEntry};
}

// Opens the level of v, before v is marked. A level closed at this depth before is a dead
// component of the level below, which is still open: it is to be remembered.
inline void Run::Push(Level& at, Vertex v, bool forward) {
  if (at.closed) {
    Defer(at);
  }
  at.vertex = v;
  at.forward = forward;
  at.closed = false;
  at.firstEntry = static_cast<std::uint8_t>(entryCount);
  at.firstRun = static_cast<std::uint8_t>(runCount);
  at.bottleneckBefore = bottleneck;
  at.bottleneckAtBefore = bottleneckAt;
  at.enterableBefore = enterable;
  Log(v, Taken::Alone);
}

// Whether no enterable vertex but v itself is joined to v: v is a leaf of the walk.
inline bool Run::IsLeaf(Vertex v) const {
  VertexSet open = adjacent[v] & enterable;
  Remove(open, v);
  return IsEmpty(open);
}

// The lowest candidate of v from next on: an arc joins it to v in either direction and the
// pass may still enter it; 0 when there is none.
inline int Run::LowestCandidate(int v, int next) const {
  std::uint64_t below = (std::uint64_t{1} << (next & 63)) - 1;
  for (int w = next >> 6; w < VertexSet::WordCount; ++w, below = 0) {
    const std::uint64_t open = adjacent[v].word[w] & enterable.word[w] & ~below;
    if (open != 0) {
      return w * 64 + __builtin_ctzll(open);
    }
  }
  return 0;
}

// Remembers the pending components before the pass that goes on at this depth writes the
// log. c is the lowest candidate there; when neither that level nor one below it has a
// candidate, the pass enters nothing and they stay pending.
[[gnu::noinline]] void Run::RememberPendingBefore(int c, int depth) {
  for (; c == 0; c = LowestCandidate(level[depth].vertex, level[depth].next)) {
    if (--depth == 0) {
      return;
    }
  }
  for (int p = 0; p < pendingCount; ++p) {
    Remember(pending[p]);
  }
  pendingCount = 0;
}

// The level `done` has no candidate left: its subtree is a dead component, remembered only
// once it is known to be no part of a larger one. A level that entered nothing is a leaf of
// the one below: true then.
inline bool Run::Pop(Level& done, Level& parent) {
  (&done)[1].closed = false; // a part of this component
  if (entryCount == done.firstEntry + 1) {
    RememberLeaf(parent.vertex, done.vertex);
    return true;
  }
  done.closed = true;
  done.endEntry = static_cast<std::uint8_t>(entryCount);
  return false;
}

// Goes on with the scan of the level at depth `from` until the sink is entered or the scan of
// the first level ends. The walk keeps its own stack of levels, so the machine's stack does
// not grow with its depth; each level still checks the room a call of its own would need.
template <typename Watch> void Run::Augment(Watch& watch, std::uint16_t from) {
  int depth = from;
  Level* at = &level[depth];
  int v = at->vertex;
  int next = at->next;
  int c = LowestCandidate(v, next);
  if (pendingCount != 0) {
    RememberPendingBefore(c, depth);
  }
  for (;;) {
    if (c == 0) {
      if (depth == 1) {
        at[1].closed = false; // the pass fails: nothing more to learn from it
        routeDepth = 0;
        return;
      }
      const bool leaf = Pop(*at, at[-1]);
      --at;
      --depth;
      v = at->vertex;
      next = at->next;
      c = LowestCandidate(v, next);
      // Leaves tend to come in runs. After one, the candidates that are leaves as well are
      // entered without a level of their own, which would scan and find nothing.
      while (leaf && c != 0 && c != sink && !Contains(remembered, c) &&
             IsLeaf(static_cast<Vertex>(c))) {
        const auto another = static_cast<Vertex>(c);
        Log(another, Taken::Alone);
        Mark(watch, another, depth + 1);
        RememberLeaf(static_cast<Vertex>(v), another);
        next = c + 1;
        c = LowestCandidate(v, next);
      }
      continue;
    }
    const auto candidate = static_cast<Vertex>(c);
    next = c + 1;
    if (Contains(remembered, c) && (TakeLeaves(watch, static_cast<Vertex>(v), candidate, next) ||
                                    TakeDead(watch, candidate))) {
      c = LowestCandidate(v, next);
      continue;
    }
    at->next = static_cast<Vertex>(next);
    // A candidate joined both ways is entered by the forward step, which comes first.
    const bool forward = Contains(link[v], c);
    ++at;
    ++depth;
    Push(*at, candidate, forward);
    Mark(watch, candidate, depth);
    if (c == sink) {
      break;
    }
    v = c;
    next = 1;
    c = LowestCandidate(v, next);
  }
  // The levels still active are the route; once the sink is entered no step admits a vertex.
  pathFound = true;
  routeDepth = static_cast<std::uint16_t>(depth);
  std::int16_t length = 0;
  for (; at > &level[1]; --at) {
    route[length++] = {at->vertex, at->forward};
  }
  routeLength = length;
}

// The level at which a pass may take up the last one: a pass depends only on which vertices
// have room, and booking only ever takes room away, as a flow falls only on a vertex that
// had room. So this pass does all that the last one did up to where it entered the first
// vertex of its route that is now full. 0 when the pass starts afresh.
std::uint16_t Run::ResumeDepth() const {
  for (std::uint16_t depth = 2; depth <= routeDepth; ++depth) {
    if (!Contains(room, level[depth].vertex)) {
      return depth;
    }
  }
  return 0;
}

template <typename Watch> void Run::RunPass(Watch& watch) {
  pathFound = false;
  routeLength = 0;
  const std::uint16_t resume = ResumeDepth();
  if (resume == 0) {
    enterable = room;
    bottleneck = UnlimitedCapacity;
    bottleneckAt = 0;
    entryCount = 0;
    runCount = 0;
    level[1].closed = false;
    // The source's entry is the first of every pass: it overwrites none of a pending one's.
    Push(level[1], source, true);
    level[1].next = 1;
    Mark(watch, source, 1);
    Augment(watch, 1);
  } else {
    // What the last pass entered before the full vertex: a plain pass enters each again.
    const Level& full = level[resume];
    const VertexSet before = Without(passRoom, full.enterableBefore);
    entryCount = full.firstEntry;
    runCount = full.firstRun;
    watch.EnteredAtOnce(before);
    enterable = full.enterableBefore & room;
    bottleneck = full.bottleneckBefore;
    bottleneckAt = full.bottleneckAtBefore;
    if (bottleneckAt != 0) {
      watch.BottleneckLowered(bottleneckAt);
    }
    Augment(watch, static_cast<std::uint16_t>(resume - 1));
  }
  passRoom = room;
}

void Run::ClearFlows() {
  room = VertexSet{};
  for (Vertex v = 1; v <= MaxVertex; ++v) {
    flow[v] = 0;
  }
  deadKnown = VertexSet{};
  leavesKnown = VertexSet{};
  remembered = VertexSet{};
  pendingCount = 0;
  routeDepth = 0;
  for (Vertex v = 1; v <= sink; ++v) {
    UpdateRoom(v);
  }
}

template void Run::RunPass<Quiet>(Quiet& watch);
template void Run::RunPass<Observer>(Observer& watch);

void Run::RunPass() {
  Quiet quiet;
  RunPass(quiet);
}

// A pass depends only on which vertices have room when it starts, and booking it changes
// that only when a vertex entered along an arc fills up: against an arc, a flow only falls.
// So the pass just run repeats, unchanged, until the first of those would fill.
std::int32_t Run::RepeatsOfPass() {
  // The bottleneck is the capacity of a vertex the pass entered, and a vertex of capacity 0
  // or less is never entered: its flow starts at 0 and falls only once it has been entered.
  // So the division below is by at least 1.
  assert(bottleneck >= 1);
  // The passes until a vertex fills grow with its room, so the one with the least room
  // fills first. The sink is on every route, with a room of at most 30000.
  std::int32_t least = UnlimitedCapacity;
  for (std::int16_t step = 0; step < routeLength; ++step) {
    if (route[step].forward) {
      const Vertex v = route[step].vertex;
      least = std::min(least, capacity[v] - flow[v]);
    }
  }
  return (least + bottleneck - 1) / bottleneck;
}

void Run::BookRoute(std::int32_t amount) {
  for (std::int16_t step = 0; step < routeLength; ++step) {
    const Vertex v = route[step].vertex;
    if (route[step].forward) {
      flow[v] += amount;
      UpdateRoom(v);
    } else {
      flow[v] -= amount; // it had room to be entered, and has more now
    }
  }
}

} // namespace velk
