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
class Network {
public:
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

  // Link(a) holds b when an arc leads from a to b. Adjacent(a) holds every vertex that an arc
  // joins to a, in either direction: the candidates of a search step from a. Every routine
  // below that changes them leaves Adjacent(a) holding b exactly when Link(a) holds b or
  // Link(b) holds a; they are changed by no other.
  const VertexSet& Link(int v) const { return link[v]; }
  const VertexSet& Adjacent(int v) const { return adjacent[v]; }
  // Every vertex that an arc joins to a member of the set.
  VertexSet Around(const VertexSet& set) const {
    VertexSet around{};
    for (int w = 0; w < VertexSet::WordCount; ++w) {
      for (std::uint64_t bits = set.word[w]; bits != 0; bits &= bits - 1) {
        around = around | adjacent[w * 64 + __builtin_ctzll(bits)];
      }
    }
    return around;
  }

  // No arcs.
  void ClearLinks() {
    for (Vertex v = 0; v <= MaxVertex; ++v) {
      link[v] = VertexSet{};
      adjacent[v] = VertexSet{};
    }
  }
  // The arc from `from` to `to`.
  void AddLink(Vertex from, Vertex to) {
    Insert(link[from], to);
    Insert(adjacent[from], to);
    Insert(adjacent[to], from);
  }
  // The arcs from `from` to each of targets.
  void AddArcs(Vertex from, const VertexSet& targets) {
    link[from] = link[from] | targets;
    JoinAdjacent(from);
  }

  // The arcs from one vertex, as a reading hands them over: each is entered into link[from]
  // and into the adjacent of its head as it comes, the word and bit of `from` found once for
  // all of them. A head is taken unsigned and in 32 bits, so that its word, bit and place
  // cost no sign and no second copy of it in 64 bits. Only AddArcsFrom makes one.
  class ArcsFrom {
  public:
    void Add(std::uint32_t to) const {
      links.word[to >> 6] |= std::uint64_t{1} << (to & 63);
      adjacent[to].word[word] |= bit;
    }
    // Add, as a reading enters a head it has checked.
    void operator()(std::size_t to) const { Add(static_cast<std::uint32_t>(to)); }

  private:
    friend class Network;
    ArcsFrom(Network& network, Vertex from)
        : links(network.link[from]), adjacent(network.adjacent),
          word(static_cast<std::size_t>(from >> 6)), bit(std::uint64_t{1} << (from & 63)) {}

    VertexSet& links;
    VertexSet* adjacent;
    std::size_t word;
    std::uint64_t bit;
  };
  // The arcs that read hands to the ArcsFrom of `from` it is given, read(arcs) calling
  // arcs.Add(to) or arcs(to) for each; adjacent[from] takes them all once read returns. read
  // keeps no copy of arcs beyond its return. Until then the tables are not paired: a stop
  // while read runs ends the run, whose tables nothing reads again.
  template <typename Read> void AddArcsFrom(Vertex from, Read read) {
    read(ArcsFrom(*this, from));
    adjacent[from] = adjacent[from] | link[from];
  }

private:
  // Every arc of link[from] into adjacent, in both directions.
  void JoinAdjacent(Vertex from);

  // Aligned to 16 bytes, so that the search may take two words of a set at once as the
  // operand of one instruction.
  alignas(16) VertexSet link[MaxVertex + 1];
  alignas(16) VertexSet adjacent[MaxVertex + 1];
};

} // namespace velk
