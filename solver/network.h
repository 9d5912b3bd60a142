#pragma once

#include <cstdint>

// The network: a source, N first, M middle and K last vertices, and a sink, numbered
// 1 to N+M+K+2. Every vertex carries a capacity; only the middle group's come from the
// input. All state is global and fixed in size; nothing is allocated while the program runs.
namespace velk {

using Vertex = std::int16_t;

inline constexpr Vertex MaxVertex = 203;
inline constexpr std::int16_t UnlimitedCapacity = 30000;
inline constexpr Vertex source = 1;

// A set of vertex numbers, one bit each: bit v of the set stands for vertex v.
struct VertexSet {
  static constexpr int WordCount = 4;
  std::uint64_t word[WordCount];
};
static_assert(VertexSet::WordCount * 64 > MaxVertex);

inline bool Contains(const VertexSet& set, Vertex v) {
  return (set.word[v >> 6] >> (v & 63) & 1U) != 0;
}
inline void Insert(VertexSet& set, Vertex v) { set.word[v >> 6] |= std::uint64_t{1} << (v & 63); }
inline void Remove(VertexSet& set, Vertex v) {
  set.word[v >> 6] &= ~(std::uint64_t{1} << (v & 63));
}
inline void Assign(VertexSet& set, Vertex v, bool member) {
  const std::uint64_t bit = std::uint64_t{1} << (v & 63);
  std::uint64_t& word = set.word[v >> 6];
  word = member ? word | bit : word & ~bit;
}

// How many of the program's calls are active while a routine runs, itself included: the
// entry, then the routines it calls, then one more for each level of the search.
inline constexpr std::uint16_t EntryCalls = 1;
inline constexpr std::uint16_t RoutineCalls = 2;

extern std::int16_t firstCount;  // N
extern std::int16_t middleCount; // M
extern std::int16_t lastCount;   // K
// N+M+K+2, also the highest vertex the search ever examines.
extern Vertex sink;

// Tables indexed by vertex number, 1 to MaxVertex.
extern std::int16_t capacity[MaxVertex + 1];
// Flows are held in 32 bits, so a sink's flow past 32767 is written in full. No flow is
// further from 0 than the sink's, which stays below 60000.
extern std::int32_t flow[MaxVertex + 1];
// link[a] holds b when an arc leads from a to b. adjacent[a] holds every vertex that an arc
// joins to a, in either direction: the candidates of a search step from a. The two are only
// ever changed together, by AddLink.
extern VertexSet link[MaxVertex + 1];
extern VertexSet adjacent[MaxVertex + 1];

inline void AddLink(Vertex from, Vertex to) {
  Insert(link[from], to);
  Insert(adjacent[from], to);
  Insert(adjacent[to], from);
}

// The state of one search pass. Its marks are enterable, which the scan asks, and
// entryOrder, which holds the vertices entered in their order.
extern bool pathFound;
extern std::int16_t bottleneck;
// The vertices from 1 to sink whose flow is below their capacity: the only ones a pass may
// enter. A pass changes no flow, so this set holds still while it runs.
extern VertexSet room;
// The vertices the current pass may still enter: room, less those it has entered.
extern VertexSet enterable;
// The vertices in the order the pass entered them.
extern Vertex entryOrder[MaxVertex];
extern std::int16_t entryCount;
// The route of a pass that reached the sink, sink first: each vertex with the direction of
// the arc along which the pass entered it.
struct RouteStep {
  Vertex vertex;
  bool forward;
};
extern RouteStep route[MaxVertex];
extern std::int16_t routeLength;

// Reads "velk.in" into the tables. Input the tables cannot hold is refused with
// failure::LimitExceeded before anything is stored outside them.
void LoadNetwork();
// One search pass from v onwards: enters v, then every candidate 1 to sink that is
// enterable, that an arc joins to v in either direction, in ascending order, until the
// sink is entered. Lowers bottleneck to the capacity of every vertex it enters.
void Augment(Vertex v);
// Sets every flow to 0; every vertex from 1 to sink with a positive capacity has room.
void ClearFlows();
// One search pass from the source, with fresh marks and the bottleneck at 30000.
void RunPass();
// How many passes in a row, the one just run first, would be exactly this pass.
std::int32_t RepeatsOfPass();
// Adds amount to the flow of each vertex the route entered along an arc, subtracts it from
// each one it entered against an arc.
void BookRoute(std::int32_t amount);
// Clears the flows and runs the passes until one fails, booking each pass as often as it
// would repeat unchanged.
void Solve();
// Solves, then writes the result.
void SolveAndReport();
// Writes the sink's flow to "velk.out": only now is the file created.
void WriteResult();
// The program entry: start-up, loading, solving, the normal end.
[[noreturn]] void RunProgram();

} // namespace velk
