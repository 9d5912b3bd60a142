/*
 * Builds a Boost graph from the network's capacities and links, then runs push_relabel_max_flow on
 * it. Vertex capacities become edges within a vertex's pair of nodes, links become edges between
 * pairs. Only the flow's value is returned.
 */
#include "explain/textbook.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/push_relabel_max_flow.hpp>

#include <algorithm>
#include <vector>

namespace explain {

namespace {

using Traits = boost::adjacency_list_traits<boost::vecS, boost::vecS, boost::directedS>;
using Graph = boost::adjacency_list<
    boost::vecS, boost::vecS, boost::directedS, boost::no_property,
    boost::property<
        boost::edge_capacity_t, std::int64_t,
        boost::property<boost::edge_residual_capacity_t, std::int64_t,
                        boost::property<boost::edge_reverse_t, Traits::edge_descriptor>>>>;

// More than every vertex capacity together: an arc never limits the flow.
constexpr std::int64_t Unlimited = std::int64_t{1} << 40;

} // namespace

std::int64_t TextbookMaxFlow(const Network& network) {
  const Vertex sink = network.sink;
  // Vertex v enters at 2v and leaves at 2v + 1; the source is one node, 2 * source + 1.
  const auto entry = [](Vertex v) { return static_cast<std::size_t>(2 * v); };
  const auto exit = [](Vertex v) { return static_cast<std::size_t>(2 * v + 1); };
  // Nodes run from 0 to 2 * sink + 1: a sink of 4 needs 10, its exit being 9.
  Graph graph(static_cast<std::size_t>(2 * sink + 2));
  auto capacity = boost::get(boost::edge_capacity, graph);
  auto reverse = boost::get(boost::edge_reverse, graph);
  const auto join = [&](std::size_t from, std::size_t to, std::int64_t amount) {
    const auto there = boost::add_edge(from, to, graph).first;
    // Push-relabel needs a reverse for each edge; capacity 0 lets it only undo flow.
    const auto back = boost::add_edge(to, from, graph).first;
    capacity[there] = amount;
    capacity[back] = 0;
    reverse[there] = back;
    reverse[back] = there;
  };
  for (Vertex v = 2; v <= sink; ++v) {
    join(entry(v), exit(v), std::max<std::int64_t>(network.capacity[v], 0));
  }
  for (Vertex from = 1; from < sink; ++from) {
    for (Vertex to = 2; to <= sink; ++to) {
      if (to != from && velk::Contains(network.link[from], to)) {
        join(exit(from), entry(to), Unlimited);
      }
    }
  }
  // With a sink of 1, both ends would be node 3; with 0, the graph would have no node 3.
  if (sink <= velk::source) {
    return 0;
  }
  return boost::push_relabel_max_flow(graph, exit(velk::source), exit(sink));
}

} // namespace explain
