#include "solver/network.h"

#include <bit>

namespace velk {

void Network::JoinAdjacent(Vertex from) {
  const std::uint64_t bit = std::uint64_t{1} << (from & 63);
  for (int w = 0; w < VertexSet::WordCount; ++w) {
    adjacent[from].word[w] |= link[from].word[w];
    for (std::uint64_t rest = link[from].word[w]; rest != 0; rest &= rest - 1) {
      adjacent[w * 64 + std::countr_zero(rest)].word[from >> 6] |= bit;
    }
  }
}

} // namespace velk
