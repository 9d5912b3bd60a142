#include "solver/search.h"
#include "solver/run.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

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
// at times of no use. What it learns and tests costs a few word operations for each vertex
// that it enters or takes, and what it remembers is paid for by what it saves, so that a
// pass costs little more than a plain walk, and far less where a shortcut holds.
using walk::Closed;
using walk::Known;
using walk::Level;
using walk::Taken;

namespace {

// A shortcut of fewer vertices than this saves too little to be remembered at its first
// sight: only once it is found again.
constexpr int WorthAtOnce = 4;

// What remembering may still spend (SearchState::credit), in instructions, roughly. Each
// pass earns Allowance for each entry that it logs, and each shortcut what it saved;
// remembering a component stops while nothing is left, so that what is remembered and
// never used costs little beside the walk.
constexpr std::int32_t Allowance = 6;
constexpr std::int32_t SavedByVertex = 40; // a vertex taken at once, not entered by a level
constexpr std::int32_t RememberCost = 40;  // a component, besides its entries
constexpr std::int32_t EntryCost = 15;     // an entry of a component
// A pass logs at most MaxVertex entries and takes at most MaxVertex shortcuts, and every
// computed pass but the last fills a vertex, which stays full: a run earns less than 2^31.
static_assert((MaxVertex + 1) * MaxVertex * (Allowance + MaxVertex * SavedByVertex) < INT32_MAX);

template <typename Watch> constexpr bool watched = !std::is_same_v<Watch, Quiet>;

} // namespace

inline void Run::UpdateRoom(Vertex v) { Assign(room, v, flow[v] < capacity[v]); }

// Lowers the bottleneck to least, the capacity of vertex at, where that is below it.
template <typename Watch> void Run::LowerTo(Watch& watch, std::int16_t least, Vertex at) {
  if (least < bottleneck) {
    bottleneck = least; // dead ends count too: nothing raises it again in the pass
    if constexpr (watched<Watch>) {
      bottleneckAt = at;
      watch.BottleneckLowered(at);
    }
  }
}

inline void Run::Log(Vertex v, Taken taken, int end) {
  const walk::Entry entry{v, taken, static_cast<std::uint8_t>(end)};
  std::memcpy(&entries[entryCount++], &entry, sizeof entry); // one store
}

// The vertices that the entries from first up to end took.
inline VertexSet Run::TakenFrom(int first, int end) const {
  VertexSet vertices{};
  for (int e = first; e < end; ++e) {
    const walk::Entry& entry = entries[e];
    switch (entry.taken) {
    case Taken::Alone:
      Insert(vertices, entry.vertex);
      break;
    case Taken::Component:
      vertices = vertices | dead[entry.vertex].members;
      e = entry.end - 1;
      break;
    case Taken::Leaves:
      vertices = vertices | runs[e];
      break;
    }
  }
  return vertices;
}

// The vertex among those of the entries before `end` that set the bottleneck to least: the
// first with that capacity; 0 for none.
Vertex Run::SetterBefore(int end, std::int16_t least) const {
  if (least == UnlimitedCapacity) {
    return 0;
  }
  for (int e = 0; e < end;) {
    const walk::Entry& entry = entries[e];
    switch (entry.taken) {
    case Taken::Alone:
      if (capacity[entry.vertex] == least) {
        return entry.vertex;
      }
      break;
    case Taken::Component:
      if (dead[entry.vertex].least == least) {
        return dead[entry.vertex].leastAt;
      }
      e = entry.end;
      continue;
    case Taken::Leaves:
      for (int w = 0; w < VertexSet::WordCount; ++w) {
        for (std::uint64_t bits = runs[e].word[w]; bits != 0; bits &= bits - 1) {
          const auto leaf = static_cast<Vertex>(w * 64 + __builtin_ctzll(bits));
          if (capacity[leaf] == least) {
            return leaf;
          }
        }
      }
      break;
    }
    ++e;
  }
  return 0;
}

// Remembers a dead component from its entries in the log, and puts it there in their place.
// A component within it was remembered before it, so each entry is read once: how many it
// read.
int Run::Remember(const Closed& done) {
  walk::DeadComponent& component = dead[done.vertex];
  component.members = VertexSet{};
  component.least = UnlimitedCapacity;
  component.leastAt = 0;
  component.size = 0;
  component.rimKnown = false;
  auto consider = [&](std::int16_t least, Vertex at) {
    if (least < component.least) {
      component.least = least; // strictly: among equals the one entered first stays
      component.leastAt = at;
    }
  };
  int read = 0;
  for (int e = done.firstEntry; e < done.endEntry; ++read) {
    const walk::Entry& entry = entries[e];
    switch (entry.taken) {
    case Taken::Alone:
      Insert(component.members, entry.vertex);
      consider(capacity[entry.vertex], entry.vertex);
      ++component.size;
      ++e;
      break;
    case Taken::Component: {
      const walk::DeadComponent& inner = dead[entry.vertex];
      component.members = component.members | inner.members;
      consider(inner.least, inner.leastAt);
      component.size = static_cast<std::int16_t>(component.size + inner.size);
      e = entry.end;
      break;
    }
    case Taken::Leaves: {
      const VertexSet& run = runs[e];
      component.members = component.members | run;
      for (int w = 0; w < VertexSet::WordCount; ++w) {
        for (std::uint64_t bits = run.word[w]; bits != 0; bits &= bits - 1) {
          const auto leaf = static_cast<Vertex>(w * 64 + __builtin_ctzll(bits));
          consider(capacity[leaf], leaf);
          ++component.size;
        }
      }
      ++e;
      break;
    }
    }
  }
  knowledge[done.vertex] |= walk::DeadKnown | walk::Remembered;
  entries[done.firstEntry] = {done.vertex, Taken::Component, done.endEntry};
  return read;
}

// Marks v entered, as a call of its own would. The walk never nests more than MaxVertex + 1
// levels deep, so each checks the room that the deepest would need.
template <typename Watch> void Run::Mark(Watch& watch, Vertex v) {
  CheckStackRoom(*this, 2 * sizeof(Vertex), RoutineCalls + MaxVertex + 1, place::Augment);
  Remove(enterable, v);
  watch.Entered(v);
  LowerTo(watch, capacity[v], v);
}

// The leaves known under parent, made known (and empty) where none were.
walk::Leaves& Run::LeavesOf(Vertex parent) {
  walk::Leaves& found = leaves[parent];
  if ((knowledge[parent] & walk::LeavesKnown) == 0) {
    found = walk::Leaves{{}, {}, UnlimitedCapacity, 0, true};
    knowledge[parent] |= walk::LeavesKnown;
  }
  return found;
}

// Remembers a leaf that the scan of a vertex entered, among that vertex's known leaves.
inline void Run::RememberLeaf(walk::Leaves& found, Vertex leaf) {
  if (Contains(found.members, leaf)) {
    return;
  }
  Insert(found.members, leaf);
  ++found.count;
  knowledge[leaf] |= walk::Remembered;
  found.rimKnown = false;
  if (capacity[leaf] < found.least) {
    found.least = capacity[leaf];
  }
}

// The lowest candidate that the scan of a level has not examined; 0 when there is none.
int Run::NextCandidate(const Level& at) const {
  std::uint64_t open = at.rest & enterable.word[at.word];
  for (int w = at.word;;) {
    if (open != 0) {
      return w * 64 + __builtin_ctzll(open);
    }
    if (++w == VertexSet::WordCount) {
      return 0;
    }
    open = Adjacent(at.vertex).word[w] & enterable.word[w];
  }
}

// Whether c, a candidate of v, is a known leaf of v.
inline bool Run::KnownLeaf(Vertex v, int c) const {
  return (knowledge[v] & walk::LeavesKnown) != 0 && Contains(leaves[v].members, c);
}

// Takes, from candidate c of v on, the run of v's candidates that are known leaves of v, a
// word at a time, while no vertex of their rim is enterable. Otherwise some known leaf may
// have a way on: what is known of v's leaves is forgotten, and those found from then on
// are all that is known. False then. Kept out of the walk's loop.
template <typename Watch> [[gnu::noinline]] bool Run::TakeLeaves(Watch& watch, Vertex v, int c) {
  walk::Leaves& found = leaves[v];
  if (!found.rimKnown) {
    found.rim = Around(found.members);
    found.rimKnown = true;
  }
  if (Intersects(found.rim, enterable)) {
    found = walk::Leaves{{}, {}, UnlimitedCapacity, 0, true};
    return false;
  }
  VertexSet run{};
  std::uint64_t below = (std::uint64_t{1} << (c & 63)) - 1;
  for (int w = c >> 6; w < VertexSet::WordCount; ++w, below = 0) {
    const std::uint64_t open = Adjacent(v).word[w] & enterable.word[w] & ~below;
    const std::uint64_t unknown = open & ~found.members.word[w];
    if (unknown == 0) {
      run.word[w] = open;
      continue;
    }
    run.word[w] = open & ((unknown & (0 - unknown)) - 1);
    break;
  }
  enterable = Without(enterable, run);
  watch.EnteredAtOnce(run);
  runs[entryCount] = run;
  Log(v, Taken::Leaves);
  credit += SavedByVertex * found.count;
  // The capacities are read only when one of them may lower the bottleneck, and only until
  // none further on can.
  for (int w = c >> 6; w < VertexSet::WordCount && found.least < bottleneck; ++w) {
    for (std::uint64_t bits = run.word[w]; bits != 0 && found.least < bottleneck;
         bits &= bits - 1) {
      const auto leaf = static_cast<Vertex>(w * 64 + __builtin_ctzll(bits));
      LowerTo(watch, capacity[leaf], leaf);
    }
  }
  return true;
}

// Takes the dead component remembered under candidate c, if it still holds. Kept out of the
// walk's loop.
template <typename Watch> [[gnu::noinline]] bool Run::TakeDead(Watch& watch, Vertex c) {
  walk::DeadComponent& component = dead[c];
  if (!Includes(enterable, component.members)) {
    return false;
  }
  if (!component.rimKnown) {
    component.rim = Without(Around(component.members), component.members);
    component.rimKnown = true;
  }
  if (Intersects(component.rim, enterable)) {
    return false;
  }
  enterable = Without(enterable, component.members);
  watch.EnteredAtOnce(component.members);
  Log(c, Taken::Component, entryCount + 1);
  credit += SavedByVertex * component.size;
  LowerTo(watch, component.least, component.leastAt);
  return true;
}

// Keeps a closed level to be remembered. Rare, so kept out of the walk's loop, as is the
// remembering.
[[gnu::noinline]] void Run::Defer(const Level& closed) {
  pending[pendingCount++] = {closed.vertex, closed.firstEntry, closed.endEntry};
}

// Opens the level of v, before v is marked, its scan at the start. A level closed at this
// depth before is a dead component of the level below, which is still open: it is to be
// remembered.
inline void Run::Push(Level& at, Vertex v) {
  if (at.endEntry != 0) {
    Defer(at);
  }
  at.vertex = v;
  at.endEntry = 0;
  at.firstEntry = static_cast<std::uint8_t>(entryCount);
  at.bottleneckBefore = bottleneck;
  Log(v, Taken::Alone);
}

// Whether v was found as `what` before; marks it so.
bool Run::FoundAgain(Vertex v, Known what) {
  const bool again = (knowledge[v] & what) != 0;
  knowledge[v] |= what;
  return again;
}

// Remembers what is pending in the part of the log from `first` on, which the pass that goes
// on at level `from` is about to write. When neither that level nor one below it has a
// candidate, the pass enters nothing and it all stays pending.
[[gnu::noinline]] void Run::RememberPendingFrom(int first, const Level* from) {
  for (; NextCandidate(*from) == 0; --from) {
    if (from == &level[1]) {
      return;
    }
  }
  int kept = pendingCount;
  while (kept > 0 && pending[kept - 1].endEntry > first) {
    --kept;
  }
  // A component and those within it, which come just before it, are remembered together,
  // the inner ones first, or not at all: the credit is asked once for each outermost one.
  for (int outer = pendingCount - 1; outer >= kept && credit > 0;) {
    int inner = outer;
    while (inner > kept && pending[inner - 1].firstEntry > pending[outer].firstEntry) {
      --inner;
    }
    for (int p = inner; p <= outer; ++p) {
      const Closed& done = pending[p];
      if (done.endEntry - done.firstEntry >= WorthAtOnce ||
          FoundAgain(done.vertex, walk::FoundDead)) {
        credit -= RememberCost + EntryCost * Remember(done);
      }
    }
    outer = inner - 1;
  }
  pendingCount = kept;
  kept = foundLeafCount;
  while (kept > 0 && foundLeaves[kept - 1].entry >= first) {
    --kept;
  }
  // Leaves found one after another in the scan of one vertex are a run of them.
  for (int p = kept, end = kept; p < foundLeafCount; p = end) {
    const Vertex parent = foundLeaves[p].parent;
    while (end < foundLeafCount && foundLeaves[end].parent == parent) {
      ++end;
    }
    if (end - p >= WorthAtOnce) {
      walk::Leaves& found = LeavesOf(parent);
      for (int q = p; q < end; ++q) {
        RememberLeaf(found, foundLeaves[q].leaf);
      }
    }
  }
  foundLeafCount = kept;
}

// The level `done` has no candidate left: its subtree is a dead component, remembered only
// once it is known to be no part of a larger one.
inline void Run::Pop(Level& done) {
  (&done)[1].endEntry = 0; // a part of this component
  done.endEntry = static_cast<std::uint8_t>(entryCount);
}

// Remembers what is pending in the part of the log that the pass is about to write, from
// entryCount on, as it goes on at level `from`; only the test of whether anything is, which
// most passes fail, stays in the walk.
[[gnu::always_inline]] inline void Run::RememberBeforeWriting(const Level* from) {
  if ((pendingCount != 0 && pending[pendingCount - 1].endEntry > entryCount) ||
      (foundLeafCount != 0 && foundLeaves[foundLeafCount - 1].entry >= entryCount)) {
    RememberPendingFrom(entryCount, from);
  }
}

// The pass has entered the sink, at level `top`: the levels still active are its route, and
// the next pass may take up the walk along them. Once the sink is entered no step admits a
// vertex. A candidate joined both ways is entered by the forward step, which comes first.
[[gnu::always_inline]] inline void Run::KeepRoute(const Level* top) {
  pathFound = true;
  routeDepth = static_cast<std::uint16_t>(top - &level[0]);
  std::int16_t length = 0;
  for (; top > &level[1]; --top) {
    route[length++] = {top->vertex, Contains(Link(top[-1].vertex), top->vertex)};
  }
  routeLength = length;
}

// Goes on with the scan of the level `from` until the sink is entered or the scan of the
// first level ends. The walk keeps its own stack of levels, so the machine's stack does not
// grow with its depth. The scan of a level goes through the words of its vertex's
// candidates: rest holds those of word w not yet examined, less some that have been entered
// since; each is examined once the ones entered since are taken out. A candidate that has
// no candidate of its own, a leaf, is entered without a level, which would scan and find
// nothing; a level therefore always enters something.
template <typename Watch> void Run::Augment(Watch& watch, Level* at) {
  RememberBeforeWriting(at);
  int v = at->vertex;
  int w = at->word;
  std::uint64_t rest = at->rest & enterable.word[w];
  for (;;) {
    if (rest == 0) {
      const std::uint64_t* const arcs = Adjacent(v).word;
      do {
        if (++w == VertexSet::WordCount) {
          break;
        }
        rest = arcs[w] & enterable.word[w];
      } while (rest == 0);
    }
    if (rest == 0) {
      if (at == &level[1]) {
        at[1].endEntry = 0; // the pass fails: nothing more to learn from it
        routeDepth = 0;
        return;
      }
      Pop(*at);
      --at;
      v = at->vertex;
      w = at->word;
      rest = at->rest & enterable.word[w];
      continue;
    }
    const std::uint64_t bit = rest & (0 - rest);
    const int c = w * 64 + __builtin_ctzll(rest);
    rest ^= bit;
    if ((knowledge[c] & (walk::Remembered | walk::IsSink)) != 0) {
      if (c == sink) {
        at->word = static_cast<std::uint8_t>(w);
        at->rest = rest;
        ++at;
        Push(*at, static_cast<Vertex>(c));
        Mark(watch, static_cast<Vertex>(c));
        break;
      }
      if ((KnownLeaf(static_cast<Vertex>(v), c) && TakeLeaves(watch, static_cast<Vertex>(v), c)) ||
          ((knowledge[c] & walk::DeadKnown) != 0 && TakeDead(watch, static_cast<Vertex>(c)))) {
        rest &= enterable.word[w];
        continue;
      }
    }
    // Marks c entered, as Mark does, with its word and bit at hand, and finds its candidates.
    CheckStackRoom(*this, 2 * sizeof(Vertex), RoutineCalls + MaxVertex + 1, place::Augment);
    enterable.word[w] &= ~bit;
    watch.Entered(static_cast<Vertex>(c));
    const std::uint64_t* const arcs = Adjacent(c).word;
    const std::uint64_t open[] = {arcs[0] & enterable.word[0], arcs[1] & enterable.word[1],
                                  arcs[2] & enterable.word[2], arcs[3] & enterable.word[3]};
    static_assert(VertexSet::WordCount == 4);
    if ((open[0] | open[1] | open[2] | open[3]) == 0) {
      foundLeaves[foundLeafCount++] = {static_cast<Vertex>(v), static_cast<Vertex>(c),
                                       static_cast<std::uint8_t>(entryCount)};
      Log(static_cast<Vertex>(c), Taken::Alone);
      LowerTo(watch, capacity[c], static_cast<Vertex>(c));
      continue;
    }
    at->word = static_cast<std::uint8_t>(w);
    at->rest = rest;
    ++at;
    Push(*at, static_cast<Vertex>(c));
    LowerTo(watch, capacity[c], static_cast<Vertex>(c));
    v = c;
    w = open[0] != 0 ? 0 : open[1] != 0 ? 1 : open[2] != 0 ? 2 : 3;
    rest = open[w];
  }
  KeepRoute(at);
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

// The vertices that the entries of the log before `first` took, which every pass that takes
// up the last one at that entry enters again. Kept from pass to pass for the entries before
// takenUpTo, which only a pass that writes the log below it changes.
VertexSet Run::TakenBefore(int first) {
  if (first < takenUpTo) {
    takenBefore = VertexSet{};
    takenUpTo = 0;
  }
  takenBefore = takenBefore | TakenFrom(takenUpTo, first);
  takenUpTo = first;
  return takenBefore;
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
    takenBefore = VertexSet{};
    takenUpTo = 0;
    level[1].endEntry = 0;
    // The source's entry is the first of every pass: it overwrites none of a pending one's.
    Push(level[1], source);
    Mark(watch, source);
    level[1].word = 0;
    level[1].rest = Adjacent(source).word[0] & enterable.word[0];
    Augment(watch, &level[1]);
    credit += Allowance * entryCount;
  } else {
    // What the last pass entered before the full vertex: a plain pass enters each again.
    const Level& full = level[resume];
    const VertexSet before = TakenBefore(full.firstEntry);
    watch.EnteredAtOnce(before);
    enterable = Without(room, before);
    bottleneck = full.bottleneckBefore;
    if constexpr (watched<Watch>) {
      bottleneckAt = SetterBefore(full.firstEntry, bottleneck);
      if (bottleneckAt != 0) {
        watch.BottleneckLowered(bottleneckAt);
      }
    }
    const int written = full.firstEntry;
    entryCount = written;
    Augment(watch, &level[resume - 1]);
    credit += Allowance * (entryCount - written);
  }
}

void Run::ClearFlows() {
  room = VertexSet{};
  for (Vertex v = 1; v <= MaxVertex; ++v) {
    flow[v] = 0;
  }
  std::fill_n(knowledge, sink + 1, std::uint8_t{0}); // no vertex above the sink is entered
  knowledge[static_cast<std::uint8_t>(sink)] = walk::IsSink;
  pendingCount = 0;
  foundLeafCount = 0;
  routeDepth = 0;
  credit = 0;
  for (Vertex v = 1; v <= sink; ++v) {
    UpdateRoom(v);
  }
}

template void Run::RunPass<Quiet>(Quiet& watch);
template void Run::RunPass<ObserverWatch>(ObserverWatch& watch);

void Run::RunPass() {
  Quiet quiet;
  RunPass(quiet);
}

void Run::RunPass(Observer& observer) {
  ObserverWatch watch(observer, *this);
  RunPass(watch);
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
