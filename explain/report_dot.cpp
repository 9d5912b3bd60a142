/*
 * Draws the loaded network as a left-to-right Graphviz graph and marks on it how the run ended.
 * The last pass that reached the sink is looked up first, and its steps are turned into a set of
 * arcs. Then the vertices go out, one subgraph of equal rank per group, followed by the arcs,
 * which are coloured when they are in that set, and a caption with the route. Flow and fullness
 * appear only when the account has a result, and without a network the graph is a single failure
 * node.
 */
#include <set>
#include <utility>

#include "explain/describe.h"
#include "explain/report.h"

namespace explain {

void WriteDot(std::ostream& out, const Account& account) {
  out << "digraph velk {\n  rankdir=LR;\n  node [shape=box, style=rounded, fontname=Helvetica];\n";
  if (!account.network) {
    out << "  failure [label=\"" << (account.failure ? account.failure->number : 0)
        << ": no network loaded\"];\n}\n";
    return;
  }
  const Network& network = *account.network;
  const Pass* last = nullptr; // the last route that reached the sink
  for (const Pass& pass : account.passes) {
    if (pass.reachedSink) {
      last = &pass;
    }
  }
  std::set<std::pair<Vertex, Vertex>> lastArcs; // as arcs run, whichever way the route went
  if (last != nullptr) {
    for (std::size_t i = 1; i < last->route.size(); ++i) {
      const Vertex a = last->route[i - 1].vertex;
      const Vertex b = last->route[i].vertex;
      // The forward mark belongs to the step that arrives at b. In the route 0 -> 1 <- 2 the last
      // step goes in as the arc 2 -> 1, the direction in which link holds it and the arc loop
      // below asks for it.
      lastArcs.insert(last->route[i].forward ? std::make_pair(a, b) : std::make_pair(b, a));
    }
  }
  const char* groups[] = {"source", "first", "middle", "last", "sink"};
  for (const char* group : groups) {
    out << "  subgraph \"" << group << "\" {\n    rank=same;\n";
    for (Vertex v = 1; v <= network.sink; ++v) {
      if (std::string(GroupOf(network, v)) != group) {
        continue;
      }
      const std::int16_t capacity = network.capacity[v];
      const std::int32_t flow = account.flow[v];
      out << "    n" << v - 1 << " [label=\"" << v - 1 << " (" << group << ")\\ncapacity "
          << capacity;
      if (account.result) {
        out << "\\nflow " << flow
            << (flow > capacity    ? ": over its capacity"
                : flow == capacity ? ": full"
                                   : "");
      }
      out << "\"";
      // The order matters: flow 5 on capacity 4 would pass the next test too. With a result,
      // capacity 0 and flow 0 counts as full and is filled grey, not dashed.
      if (account.result && flow > capacity) {
        out << ", style=\"rounded,filled\", fillcolor=\"#f4a3a3\"";
      } else if (account.result && flow >= capacity) {
        out << ", style=\"rounded,filled\", fillcolor=\"#c8c8c8\"";
      } else if (capacity <= 0) {
        out << ", style=\"rounded,dashed\"";
      }
      out << "];\n";
    }
    out << "  }\n";
  }
  for (Vertex from = 1; from <= network.sink; ++from) {
    for (Vertex to = 1; to <= network.sink; ++to) {
      // An arc from a vertex to itself is not drawn, nor is one past the sink, as both loops stop
      // there.
      if (from == to || !velk::Contains(network.link[from], to)) {
        continue;
      }
      out << "  n" << from - 1 << " -> n" << to - 1;
      if (lastArcs.contains({from, to})) {
        out << " [color=\"#d03030\", penwidth=3]";
      } else if (to == velk::source) {
        // With constraint=false the arc has no say in the ranking; otherwise an arc back into the
        // source could push the source out of the leftmost rank.
        out << " [style=dashed, constraint=false]";
      }
      out << ";\n";
    }
  }
  if (last != nullptr) {
    out << "  fontname=Helvetica;\n  label=\"velk writes " << (account.result ? *account.result : 0)
        << "; the textbook maximum flow is "
        << (account.textbookMaxFlow ? *account.textbookMaxFlow : 0) << ". Red: the last route, "
        << RouteText(last->route) << "\";\n";
  }
  out << "}\n";
}

} // namespace explain
