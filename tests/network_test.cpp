#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "solver/network.h"

namespace {

using Arcs = std::set<std::pair<int, int>>;

// Checks both tables against the arcs entered: Link(a) holds b for an arc from a to b, and
// Adjacent(a) holds b exactly where an arc joins them in either direction.
void ExpectPaired(const velk::Network& network, const Arcs& arcs, const std::string& how) {
  for (int a = 0; a <= velk::MaxVertex; ++a) {
    for (int b = 0; b <= velk::MaxVertex; ++b) {
      const bool forward = arcs.count({a, b}) != 0;
      ASSERT_EQ(velk::Contains(network.Link(a), b), forward) << how << ": " << a << " to " << b;
      ASSERT_EQ(velk::Contains(network.Adjacent(a), b), forward || arcs.count({b, a}) != 0)
          << how << ": " << a << " and " << b;
    }
  }
}

// Each routine that enters arcs, from a few vertices to random heads, one after the other
// on the same tables, and the tables cleared: after each, the two tables are paired.
TEST(NetworkTest, EveryWayOfAddingArcsKeepsTheTablesPaired) {
  using Add = void (*)(velk::Network&, velk::Vertex, const std::vector<velk::Vertex>&);
  const struct {
    const char* name;
    Add add;
  } ways[] = {
      {"AddLink",
       [](velk::Network& network, velk::Vertex from, const std::vector<velk::Vertex>& heads) {
         for (const velk::Vertex to : heads) {
           network.AddLink(from, to);
         }
       }},
      {"AddArcs",
       [](velk::Network& network, velk::Vertex from, const std::vector<velk::Vertex>& heads) {
         velk::VertexSet targets{};
         for (const velk::Vertex to : heads) {
           velk::Insert(targets, to);
         }
         network.AddArcs(from, targets);
       }},
      {"AddArcsFrom",
       [](velk::Network& network, velk::Vertex from, const std::vector<velk::Vertex>& heads) {
         network.AddArcsFrom(from, [&heads](const velk::Network::ArcsFrom& arcs) {
           for (const velk::Vertex to : heads) {
             arcs.Add(static_cast<std::uint32_t>(to));
           }
         });
       }},
  };
  const auto network = std::make_unique<velk::Network>();
  std::mt19937 random(4242);
  std::uniform_int_distribution<int> vertex(1, velk::MaxVertex);
  network->ClearLinks();
  Arcs arcs;
  ExpectPaired(*network, arcs, "cleared");
  for (int round = 0; round < 20; ++round) {
    for (const auto& way : ways) {
      // Heads in every word, the tail itself and heads named twice among them.
      const auto from = static_cast<velk::Vertex>(vertex(random));
      std::vector<velk::Vertex> heads = {from};
      for (int n = 0; n < 30; ++n) {
        heads.push_back(static_cast<velk::Vertex>(vertex(random)));
      }
      heads.push_back(heads[1]);
      way.add(*network, from, heads);
      for (const velk::Vertex to : heads) {
        arcs.insert({from, to});
      }
      ExpectPaired(*network, arcs, std::string(way.name) + ", round " + std::to_string(round));
    }
  }
  network->ClearLinks();
  ExpectPaired(*network, {}, "cleared again");
}

} // namespace
