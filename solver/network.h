#pragma once

#include <cstddef>
#include <cstdint>

// The network: a source, N first, M middle and K last vertices, and a sink, numbered
// 1 to N+M+K+2. Every vertex carries a capacity; only the middle group's come from the
// input. The tables belong to the run, fixed in size; nothing is allocated while it runs.
namespace velk {

using Vertex = std::int16_t;

inline constexpr Vertex MaxVertex = 203;
inline constexpr std::int16_t UnlimitedCapacity = 30000;
inline constexpr Vertex source = 1;
// Node numbers, as velk.in names the vertices, run from 0 (the source) to MaxNode.
inline constexpr std::int16_t MaxNode = MaxVertex - 1;

// A set of vertex numbers, one bit each: bit v of the set stands for vertex v.
struct VertexSet {
  static constexpr int WordCount = 4;
  std::uint64_t word[WordCount];
};
static_assert(VertexSet::WordCount * 64 > MaxVertex);

inline bool Contains(const VertexSet& set, int v) {
  return (set.word[v >> 6] >> (v & 63) & 1U) != 0;
}
inline void Insert(VertexSet& set, int v) { set.word[v >> 6] |= std::uint64_t{1} << (v & 63); }
inline void Remove(VertexSet& set, int v) { set.word[v >> 6] &= ~(std::uint64_t{1} << (v & 63)); }
inline void Assign(VertexSet& set, int v, bool member) {
  const std::uint64_t bit = std::uint64_t{1} << (v & 63);
  std::uint64_t& word = set.word[v >> 6];
  word = member ? word | bit : word & ~bit;
}
inline VertexSet operator&(const VertexSet& a, const VertexSet& b) {
  VertexSet both;
  for (int w = 0; w < VertexSet::WordCount; ++w) {
    both.word[w] = a.word[w] & b.word[w];
  }
  return both;
}
inline VertexSet operator|(const VertexSet& a, const VertexSet& b) {
  VertexSet either;
  for (int w = 0; w < VertexSet::WordCount; ++w) {
    either.word[w] = a.word[w] | b.word[w];
  }
  return either;
}
// The members of a that are not in b.
inline VertexSet Without(const VertexSet& a, const VertexSet& b) {
  VertexSet rest;
  for (int w = 0; w < VertexSet::WordCount; ++w) {
    rest.word[w] = a.word[w] & ~b.word[w];
  }
  return rest;
}
inline bool IsEmpty(const VertexSet& set) {
  return (set.word[0] | set.word[1] | set.word[2] | set.word[3]) == 0;
}
static_assert(VertexSet::WordCount == 4);
inline bool Intersects(const VertexSet& a, const VertexSet& b) { return !IsEmpty(a & b); }
inline bool Includes(const VertexSet& set, const VertexSet& part) {
  return IsEmpty(Without(part, set));
}
// How many of the program's calls are active while a routine runs, itself included: the
// entry, then the routines it calls, then one more for each level of the search.
inline constexpr std::uint16_t EntryCalls = 1;
inline constexpr std::uint16_t RoutineCalls = 2;

// The network of one run, as the loader builds it from the input.
struct Network {
  std::int16_t firstCount;  // N
  std::int16_t middleCount; // M
  std::int16_t lastCount;   // K
  // N+M+K+2, also the highest vertex the search ever examines.
  Vertex sink;

  // Tables indexed by vertex number, 1 to MaxVertex.
  std::int16_t capacity[MaxVertex + 1];
  // Flows are held in 32 bits, so a sink's flow past 32767 is written in full. No flow is
  // further from 0 than the sink's, which stays below 60000.
  std::int32_t flow[MaxVertex + 1];
  // link[a] holds b when an arc leads from a to b. adjacent[a] holds every vertex that an arc
  // joins to a, in either direction: the candidates of a search step from a. The two are only
  // ever changed by ClearLinks, AddLink, AddArcs followed by JoinAdjacent, and ArcsFrom
  // followed by JoinOwnArcs.
  VertexSet link[MaxVertex + 1];
  VertexSet adjacent[MaxVertex + 1];

  void ClearLinks() {
    for (Vertex v = 0; v <= MaxVertex; ++v) {
      link[v] = VertexSet{};
      adjacent[v] = VertexSet{};
    }
  }
  void AddLink(Vertex from, Vertex to) {
    Insert(link[from], to);
    Insert(adjacent[from], to);
    Insert(adjacent[to], from);
  }
  // Every arc of link[from] into adjacent[from].
  void JoinOwnArcs(Vertex from) { adjacent[from] = adjacent[from] | link[from]; }
  // The arcs from `from` to each of targets into link alone: adjacent takes them at the
  // JoinAdjacent(from) that must follow.
  void AddArcs(Vertex from, const VertexSet& targets) { link[from] = link[from] | targets; }
  // Every arc of link[from] into adjacent, in both directions.
  void JoinAdjacent(Vertex from);
};

// The arcs from one vertex, each entered into link and into the adjacent of its head, as
// AddLink does all but adjacent[from]: JoinOwnArcs(from) must follow. The word and bit of
// `from` are found once for all of them. A head is taken unsigned and in 32 bits, so that
// its word, bit and place cost no sign and no second copy of it in 64 bits.
struct ArcsFrom {
  ArcsFrom(Network& network, Vertex from)
      : links(network.link[from]), adjacent(network.adjacent),
        word(static_cast<std::size_t>(from >> 6)), bit(std::uint64_t{1} << (from & 63)) {}
  void Add(std::uint32_t to) const {
    links.word[to >> 6] |= std::uint64_t{1} << (to & 63);
    adjacent[to].word[word] |= bit;
  }
  VertexSet& links;
  VertexSet* adjacent;
  std::size_t word;
  std::uint64_t bit;
};

} // namespace velk
