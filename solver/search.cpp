#include "solver/search.h"

#include <algorithm>
#include <cassert>

#include "solver/observer.h"
#include "solver/places.h"
#include "textio/failure_stop.h"

namespace velk {

VertexSet room = {};
bool pathFound = false;
std::int16_t bottleneck = 0;
VertexSet enterable = {};
RouteStep route[MaxVertex] = {};
std::int16_t routeLength = 0;

// Forward and backward steps admit a vertex by the same test, so a pass is a depth-first walk
// over the arcs taken both ways, among the enterable vertices. A vertex that the walk enters
// and leaves without reaching the sink has entered exactly the enterable vertices joined to
// it through enterable vertices: its dead component. Entering it again, while the same
// vertices are enterable and none joined to them is, enters them again in the same order,
// and only lowers the bottleneck. The walk remembers such components and takes them in one
// step; the conditions are tested on every use, so what it remembers is never wrong, only
// at times of no use.
namespace {

// A dead component of more than one vertex, remembered under its first vertex, the one a
// scan enters it by.
struct DeadComponent {
  VertexSet members;
  VertexSet rim;      // every vertex outside members that an arc joins to one of them
  std::int16_t least; // the smallest capacity among the members
  Vertex leastAt;     // the first member, in the order of entry, with that capacity
};

// The leaves that the scans of one vertex have entered: vertices with no enterable vertex
// joined to them. While no vertex of rim is enterable, each enterable one is a leaf again,
// so a run of them in the scan is taken with a few word operations.
struct Leaves {
  VertexSet members;
  VertexSet rim;      // every vertex that an arc joins to a member
  std::int16_t least; // the smallest capacity among the members
};

// What the pass entered, in its order: one vertex, the dead component remembered under it,
// or a run of leaves of it.
enum class Taken : std::uint8_t { Alone, Component, Leaves };
struct Entry {
  Vertex vertex;
  Taken taken;
  std::uint8_t run; // for a run of leaves: its place in `runs`
};

// One level of the walk: a vertex it entered and has not left, its scan's place as it stood
// when the level entered the next one.
struct Level {
  Vertex vertex;
  Vertex next;                   // the lowest candidate not yet examined
  bool forward;                  // entered along an arc, not against one
  bool closed;                   // left: a dead component not yet remembered
  std::uint8_t firstEntry;       // its own entry in the log
  std::uint8_t endEntry;         // once closed: one past the last entry of its subtree
  std::uint8_t firstRun;         // the runs of leaves taken before it
  std::int16_t bottleneckBefore; // the pass's bottleneck as the vertex was entered
  Vertex bottleneckAtBefore;     // and the vertex that had set it, 0 for none
  VertexSet enterableBefore;     // enterable as the vertex was entered, the vertex included
};

// A level that closed while the one below it stayed open: a dead component that is no part
// of a larger one, its entries in the log.
struct Closed {
  Vertex vertex;
  std::uint8_t firstEntry;
  std::uint8_t endEntry;
};

// What the walk has learnt about the network, kept from pass to pass until the flows are
// cleared. Each shortcut is tested before it is taken, so none of it needs forgetting when
// room changes.
DeadComponent dead[MaxVertex + 1];
VertexSet deadKnown; // the vertices with a dead component remembered under them
Leaves leaves[MaxVertex + 1];
VertexSet leavesKnown; // the vertices with leaves remembered
// Every vertex that is a remembered leaf or has a dead component remembered under it.
VertexSet remembered;

// The walk of the last pass, which the next one takes up where its route filled. Every
// entry of its log takes at least one vertex, so a pass makes at most MaxVertex entries and
// runs.
Entry entries[MaxVertex];
int entryCount = 0;
VertexSet runs[MaxVertex];
int runCount = 0;
// The components to remember before the log is written again, their entries apart. Only a
// pass that enters something writes it, so the last pass, which often enters nothing, leaves
// them unremembered.
Closed pending[MaxVertex];
int pendingCount = 0;
// level[d] is the d-th active level of the walk, from 1; one more stands above the deepest.
Level level[MaxVertex + 2];
// The levels of the last pass's route when it reached the sink, the sink's included; 0 when
// it did not, or no pass has run since the flows were cleared: the next pass starts afresh.
std::uint16_t routeDepth = 0;
VertexSet passRoom;  // room as the last pass started
Vertex bottleneckAt; // the vertex that set the bottleneck of this pass, 0 for none

void UpdateRoom(Vertex v) { Assign(room, v, flow[v] < capacity[v]); }

// Lowers the bottleneck to least, the capacity of vertex at, where that is below it.
template <typename Watch> void LowerTo(Watch& watch, std::int16_t least, Vertex at) {
  if (least < bottleneck) {
    bottleneck = least; // dead ends count too: nothing raises it again in the pass
    bottleneckAt = at;
    watch.BottleneckLowered(at);
  }
}
template <typename Watch> void LowerTo(Watch& watch, Vertex v) { LowerTo(watch, capacity[v], v); }

void Log(Vertex v, Taken taken, int run = 0) {
  entries[entryCount++] = {v, taken, static_cast<std::uint8_t>(run)};
}

// Remembers a dead component from its entries in the log.
void Remember(const Closed& done) {
  DeadComponent component{{}, {}, UnlimitedCapacity, 0};
  VertexSet rim{};
  auto consider = [&](std::int16_t least, Vertex at) {
    if (least < component.least) {
      component.least = least; // strictly: among equals the one entered first stays
      component.leastAt = at;
    }
  };
  for (int e = done.firstEntry; e < done.endEntry; ++e) {
    const Entry& entry = entries[e];
    switch (entry.taken) {
    case Taken::Alone:
      Insert(component.members, entry.vertex);
      rim = rim | adjacent[entry.vertex];
      consider(capacity[entry.vertex], entry.vertex);
      break;
    case Taken::Component: {
      const DeadComponent& inner = dead[entry.vertex];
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
template <typename Watch> void Mark(Watch& watch, Vertex v, int depth) {
  CheckStackRoom(2 * sizeof(Vertex), static_cast<std::uint16_t>(RoutineCalls + depth),
                 place::Augment);
  Remove(enterable, v);
  watch.Entered(v);
  LowerTo(watch, v);
}

// Remembers a leaf that the scan of parent entered.
inline void RememberLeaf(Vertex parent, Vertex leaf) {
  Leaves& known = leaves[parent];
  if (!Contains(leavesKnown, parent)) {
    known = Leaves{{}, {}, UnlimitedCapacity};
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
template <typename Watch> bool TakeLeaves(Watch& watch, Vertex v, Vertex c, int& next) {
  if (!Contains(leavesKnown, v) || !Contains(leaves[v].members, c) ||
      Intersects(leaves[v].rim, enterable)) {
    return false;
  }
  const Leaves& known = leaves[v];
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
template <typename Watch> bool TakeDead(Watch& watch, Vertex c) {
  if (!Contains(deadKnown, c)) {
    return false;
  }
  const DeadComponent& component = dead[c];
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
[[gnu::noinline]] void Defer(const Level& closed) {
  pending[pendingCount++] = {closed.vertex, closed.firstEntry, closed.endEntry};
}

// Opens the level of v, before v is marked. A level closed at this depth before is a dead
// component of the level below, which is still open: it is to be remembered.
void Push(Level& at, Vertex v, bool forward) {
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
bool IsLeaf(Vertex v) {
  VertexSet open = adjacent[v] & enterable;
  Remove(open, v);
  return IsEmpty(open);
}

// The lowest candidate of v from next on: an arc joins it to v in either direction and the
// pass may still enter it; 0 when there is none.
int LowestCandidate(int v, int next) {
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
[[gnu::noinline]] void RememberPendingBefore(int c, int depth) {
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
bool Pop(Level& done, Level& parent) {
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
template <typename Watch> void Augment(Watch& watch, std::uint16_t from) {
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
std::uint16_t ResumeDepth() {
  for (std::uint16_t depth = 2; depth <= routeDepth; ++depth) {
    if (!Contains(room, level[depth].vertex)) {
      return depth;
    }
  }
  return 0;
}

} // namespace

template <typename Watch> void RunPass(Watch& watch) {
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

void ClearFlows() {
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

template void RunPass<Quiet>(Quiet& watch);
template void RunPass<Observer>(Observer& watch);

void RunPass() {
  Quiet quiet;
  RunPass(quiet);
}

// A pass depends only on which vertices have room when it starts, and booking it changes
// that only when a vertex entered along an arc fills up: against an arc, a flow only falls.
// So the pass just run repeats, unchanged, until the first of those would fill.
std::int32_t RepeatsOfPass() {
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

void BookRoute(std::int32_t amount) {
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
