#include <algorithm>
#include <set>
#include <utility>

#include "explain/describe.h"
#include "explain/report.h"

namespace explain {

namespace {

// Okabe and Ito's blue and vermillion: apart for every kind of colour vision, and apart in
// grey too, where the dashes tell the backward steps.
constexpr char RouteColour[] = "#0072B2";
constexpr char BackColour[] = "#D55E00";

std::string Range(const Pass& pass) {
  return pass.count == 1 ? "pass " + std::to_string(pass.first)
                         : "passes " + std::to_string(pass.first) + "-" +
                               std::to_string(pass.first + pass.count - 1);
}

const Pass* LastThatReachedTheSink(const Account& account) {
  const Pass* last = account.passes.empty() ? nullptr : &account.passes.back();
  for (const Pass& pass : account.passes) {
    if (pass.reachedSink) {
      last = &pass;
    }
  }
  return last;
}

// The caption's first line: what velk ends with.
std::string Outcome(const Account& account) {
  if (account.failure) {
    std::string report = account.failure->report;
    while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) {
      report.pop_back();
    }
    return (report.empty() ? "velk ends with status " + std::to_string(account.failure->number)
                           : "velk prints " + report) +
           ": " + MeaningOf(account);
  }
  return "velk writes " + std::to_string(*account.result) + "; the textbook maximum flow is " +
         std::to_string(*account.textbookMaxFlow);
}

// Double quotes and backslashes escaped for a DOT string.
std::string Quoted(const std::string& text) {
  std::string quoted;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted;
}

// What the graph shows of one pass: the flows after it, its dead ends and the route's steps
// along an arc. pass is none when the account holds no pass.
struct Drawn {
  const Pass* pass = nullptr;
  std::int64_t number = 0; // the pass number drawn, from 1
  std::int64_t flow[velk::MaxVertex + 1] = {};
  velk::VertexSet deadEnds{};
  std::set<std::pair<Vertex, Vertex>> forwardArcs;
};

// passNumber: from 1; 0 for the last pass that reached the sink.
void Draw(Drawn& drawn, const Account& account, std::int64_t passNumber) {
  const Pass* pass =
      passNumber == 0 ? LastThatReachedTheSink(account) : PassNumbered(account, passNumber);
  drawn.pass = pass;
  drawn.number = pass != nullptr && passNumber == 0 ? pass->first + pass->count - 1 : passNumber;
  if (pass == nullptr) {
    return;
  }
  for (const Pass& before : account.passes) {
    if (&before == pass) {
      break;
    }
    Book(before, before.count, drawn.flow);
  }
  Book(*pass, drawn.number - pass->first + 1, drawn.flow);
  for (const Vertex v : DeadEnds(*pass, account.network->sink)) {
    velk::Insert(drawn.deadEnds, v);
  }
  for (std::size_t i = 1; i < pass->route.size(); ++i) {
    if (pass->route[i].forward) {
      drawn.forwardArcs.insert({pass->route[i - 1].vertex, pass->route[i].vertex});
    }
  }
}

void WriteHeader(std::ostream& out) {
  out << "digraph velk {\n  rankdir=LR;\n  fontname=Helvetica;\n  labeljust=l;\n"
         "  node [shape=box, style=rounded, fontname=Helvetica];\n"
         "  edge [fontname=Helvetica, fontsize=10];\n";
}

void WriteWithoutNetwork(std::ostream& out, const Account& account) {
  out << "  label=\"" << Quoted(Outcome(account)) << ". No network was loaded.\";\n"
      << "  failure [label=\"" << (account.failure ? account.failure->number : 0)
      << ": no network loaded\"];\n}\n";
}

// One vertex: its label (capacity, the flow after the pass and what it did in the pass) and
// the frame and fill that mark the same.
void WriteVertex(std::ostream& out, const Network& network, const Drawn& drawn, Vertex v,
                 const char* group) {
  const Pass* pass = drawn.pass;
  const std::int16_t capacity = network.capacity[v];
  const std::int64_t flow = drawn.flow[v];
  const bool setsBottleneck = pass != nullptr && pass->setBy == v;
  const bool deadEnd = velk::Contains(drawn.deadEnds, v);
  out << "    n" << v - 1 << " [label=\"" << v - 1 << " (" << group << ")\\ncapacity " << capacity;
  if (pass != nullptr) {
    out << "\\nflow " << flow
        << (flow > capacity    ? ": over its capacity"
            : flow == capacity ? ": full"
                               : "");
  }
  if (setsBottleneck) {
    out << "\\nsets the bottleneck " << pass->bottleneck;
  }
  if (deadEnd) {
    out << "\\ndead end";
  }
  out << "\"";
  std::string style = "rounded";
  if (pass != nullptr && flow > capacity) {
    out << ", fillcolor=\"#f6c6a6\"";
    style += ",filled,bold";
  } else if (pass != nullptr && flow >= capacity) {
    out << ", fillcolor=\"#d0d0d0\"";
    style += ",filled";
  }
  if (deadEnd) {
    style += ",dashed";
  }
  out << ", style=\"" << style << "\"";
  if (setsBottleneck) {
    out << ", peripheries=2";
  }
  out << "];\n";
}

// Each group a subgraph of one rank, in the order the groups stand in the network.
void WriteGroups(std::ostream& out, const Network& network, const Drawn& drawn) {
  const char* groups[] = {"source", "first", "middle", "last", "sink"};
  for (const char* group : groups) {
    out << "  subgraph \"" << group << "\" {\n    rank=same;\n";
    for (Vertex v = 1; v <= network.sink; ++v) {
      if (std::string(GroupOf(network, v)) == group) {
        WriteVertex(out, network, drawn, v, group);
      }
    }
    out << "  }\n";
  }
}

// Every arc of the network, the route's steps along one in the route's colour; then each
// step against an arc, which goes the other way from the arc and so is an edge of its own.
void WriteArcs(std::ostream& out, const Network& network, const Drawn& drawn) {
  for (Vertex from = 1; from <= network.sink; ++from) {
    for (Vertex to = 1; to <= network.sink; ++to) {
      if (from == to || !velk::Contains(network.link[from], to)) {
        continue;
      }
      out << "  n" << from - 1 << " -> n" << to - 1;
      if (drawn.forwardArcs.contains({from, to})) {
        out << " [color=\"" << RouteColour << "\", penwidth=3]";
      } else if (to == velk::source) {
        out << " [style=dashed, constraint=false]";
      }
      out << ";\n";
    }
  }
  if (drawn.pass == nullptr) {
    return;
  }
  const std::vector<RouteStep>& route = drawn.pass->route;
  for (std::size_t i = 1; i < route.size(); ++i) {
    if (!route[i].forward) {
      out << "  n" << route[i - 1].vertex - 1 << " -> n" << route[i].vertex - 1
          << " [style=dashed, color=\"" << BackColour
          << "\", penwidth=3, constraint=false, label=\"back\", fontcolor=\"" << BackColour
          << "\"];\n";
    }
  }
}

// The caption's lines after the outcome for a pass drawn: which pass, its route, and each
// mark that the graph uses, where it is drawn.
void WritePassCaption(std::ostream& out, const Account& account, const Network& network,
                      const Drawn& drawn) {
  const Pass& pass = *drawn.pass;
  out << "Pass " << drawn.number << " of " << account.passCount;
  if (pass.count > 1) {
    out << " (" << Range(pass) << " alike)";
  }
  if (pass.reachedSink) {
    out << ": the route " << RouteText(pass.route, 2 * FoldedLength) << " books " << pass.bottleneck
        << "; the flows after it.\\l"
        << "Blue: the route's steps along an arc.\\l";
  } else {
    out << ": no route to the sink; the flows after it.\\l";
  }
  if (std::ranges::any_of(pass.route, [](const RouteStep& step) { return !step.forward; })) {
    out << "Dashed orange: a step back against an arc, its arrow in the step's direction.\\l";
  }
  if (pass.setBy != 0) {
    out << "Double frame: node " << pass.setBy - 1 << " set the bottleneck " << pass.bottleneck
        << ".\\l";
  }
  if (!velk::IsEmpty(drawn.deadEnds)) {
    out << "Dashed frame: a dead end the pass entered.\\l";
  }
  bool full = false;
  bool over = false;
  for (Vertex v = 1; v <= network.sink; ++v) {
    full = full || drawn.flow[v] == network.capacity[v];
    over = over || drawn.flow[v] > network.capacity[v];
  }
  if (full || over) {
    out << (full ? "Grey: full. " : "") << (over ? "Orange fill: over its capacity." : "") << "\\l";
  }
}

void WriteCaption(std::ostream& out, const Account& account, const Network& network,
                  const Drawn& drawn) {
  out << "  label=\"" << Quoted(Outcome(account)) << ".\\l";
  if (drawn.pass == nullptr) {
    out << "No pass was made.\\l";
  } else {
    WritePassCaption(out, account, network, drawn);
  }
  if (network.sink == 2) {
    out << "The network has no vertex but the source and the sink.\\l";
  }
  out << "\";\n}\n";
}

} // namespace

void WriteDot(std::ostream& out, const Account& account, std::int64_t passNumber) {
  WriteHeader(out);
  if (!account.network) {
    WriteWithoutNetwork(out, account);
    return;
  }
  Drawn drawn;
  Draw(drawn, account, passNumber);
  WriteGroups(out, *account.network, drawn);
  WriteArcs(out, *account.network, drawn);
  WriteCaption(out, account, *account.network, drawn);
}

} // namespace explain
