#pragma once

#include <cstdint>

#include "solver/network.h"

// The search passes over the network's tables: which vertices have room, kept from pass to
// pass, the state of one pass (whether it reached the sink, the bottleneck it books, the
// route it books it on) and what the walk has learnt about the network. The routines are
// the run's, which holds the state as a private base (solver/run.h): what is said below of
// each field is kept by them alone.
namespace velk {

// A step of a route: the vertex, with the direction of the arc along which the pass entered
// it.
struct RouteStep {
  Vertex vertex;
  bool forward;
};

// The walk's memory, kept from pass to pass until the flows are cleared (solver/search.cpp
// says how it is used).
namespace walk {

// A dead component of more than one vertex, remembered under its first vertex, the one a
// scan enters it by.
struct DeadComponent {
  VertexSet members;
  VertexSet rim;      // every vertex outside members that an arc joins to one of them
  std::int16_t least; // the smallest capacity among the members
  Vertex leastAt;     // the first member, in the order of entry, with that capacity
  std::int16_t size;  // how many members
  bool rimKnown;      // rim is found at the first use
};

// The leaves that the scans of one vertex have entered: vertices with no enterable vertex
// joined to them. While no vertex of rim is enterable, each enterable one is a leaf again,
// so a run of them in the scan is taken with a few word operations.
struct Leaves {
  VertexSet members;
  VertexSet rim;      // every vertex that an arc joins to a member
  std::int16_t least; // the smallest capacity among the members
  std::int16_t count; // how many members
  bool rimKnown;      // rim is found again at the first use after a member is added
};

// What the pass entered, in its order: one vertex, the dead component remembered under it,
// or a run of leaves of it. Every entry takes at least one vertex, so a pass makes at most
// MaxVertex entries, and a byte holds the place of any of them. A component, once
// remembered, stands in the log as one entry that holds its own.
static_assert(MaxVertex <= UINT8_MAX, "the log's places are bytes");
enum class Taken : std::uint8_t { Alone, Component, Leaves };
struct Entry {
  Vertex vertex;
  Taken taken;
  std::uint8_t end; // for a component: the entry after it, past the entries it holds
};

// One level of the walk: a vertex it entered and has not left, and its scan's place as it
// stood when the level entered the next one.
struct Level {
  std::uint64_t rest; // the candidates in word `word` not yet examined
  Vertex vertex;
  std::int16_t bottleneckBefore; // the pass's bottleneck as the vertex was entered
  std::uint8_t word;             // the word of the candidates that the scan is in
  std::uint8_t firstEntry;       // its own entry in the log
  std::uint8_t endEntry;         // 0 while open; once left, a dead component not yet
                                 // remembered: the entry after the last of its subtree
};

// A level that closed while the one below it stayed open: a dead component that is no part
// of a larger one, its entries in the log.
struct Closed {
  Vertex vertex;
  std::uint8_t firstEntry;
  std::uint8_t endEntry;
};

// A leaf that the scan of parent entered, not yet remembered, and its entry in the log.
struct FoundLeaf {
  Vertex parent;
  Vertex leaf;
  std::uint8_t entry;
};

// What the walk knows of a vertex, as bits.
enum Known : std::uint8_t {
  Remembered = 1,  // a remembered leaf, or a dead component remembered under it
  DeadKnown = 2,   // a dead component remembered under it
  LeavesKnown = 4, // leaves remembered under it
  FoundDead = 8,   // found to close a dead component once
  IsSink = 16,     // the sink
};

} // namespace walk

struct SearchState {
  // The vertices from 1 to sink whose flow is below their capacity: the only ones a pass may
  // enter. Only booking a route changes it, so it holds still while a pass runs.
  VertexSet room;

  // One pass's state, set afresh by each pass.
  bool pathFound;
  std::int16_t bottleneck;
  // The vertices the current pass may still enter: room, less those it has entered.
  VertexSet enterable;
  // The route of a pass that reached the sink, sink first.
  RouteStep route[MaxVertex];
  std::int16_t routeLength;

  // What the walk has learnt about the network. Each shortcut is tested before it is taken,
  // so none of it needs forgetting when room changes.
  walk::DeadComponent dead[MaxVertex + 1];
  walk::Leaves leaves[MaxVertex + 1];
  // walk::Known bits, by vertex number, which a byte holds.
  std::uint8_t knowledge[UINT8_MAX + 1];
  // What remembering may still spend, in instructions, roughly (solver/search.cpp).
  std::int32_t credit;

  // The walk of the last pass, which the next one takes up where its route filled.
  walk::Entry entries[MaxVertex];
  int entryCount;
  VertexSet runs[MaxVertex]; // the leaves of each entry that took a run of them
  // What the walk has found and not yet remembered, each in the order found: the components
  // that closed, their entries apart, and the leaves that it entered without a level.
  walk::Closed pending[MaxVertex];
  int pendingCount;
  walk::FoundLeaf foundLeaves[MaxVertex];
  int foundLeafCount;
  // level[d] is the d-th active level of the walk, from 1; one more stands above the deepest.
  walk::Level level[MaxVertex + 2];
  // The levels of the last pass's route when it reached the sink, the sink's included; 0
  // when it did not, or no pass has run since the flows were cleared: the next pass starts
  // afresh.
  std::uint16_t routeDepth;
  // The vertices that the entries of the log before takenUpTo took.
  VertexSet takenBefore;
  int takenUpTo;
  Vertex bottleneckAt; // the vertex that set the bottleneck of this pass, 0 for none; kept
                       // for a watch alone
};

} // namespace velk
