#include "tests/support/hard_inputs.h"

namespace support {

namespace {

using Numbers = std::vector<long long>;

// The node numbers from first to last, without `except`.
Numbers Nodes(int first, int last, int except = -1) {
  Numbers nodes;
  for (int node = first; node <= last; ++node) {
    if (node != except) {
      nodes.push_back(node);
    }
  }
  return nodes;
}

// An arc list: its length, then its node numbers.
void AddArcList(Numbers& numbers, const Numbers& nodes) {
  numbers.push_back(static_cast<long long>(nodes.size()));
  numbers.insert(numbers.end(), nodes.begin(), nodes.end());
}

// Vertex 2 leads into a clique of 199 middle vertices of capacity 1, which have no way on:
// every pass runs down all of them, 201 levels deep, before it takes the direct route to
// the last vertex. Each pass books 1.
Numbers DeadEndClique() {
  const int middle = 199;
  Numbers numbers{1, middle, 1};
  numbers.insert(numbers.end(), middle, 1);
  AddArcList(numbers, Nodes(2, middle + 2)); // every middle node, then the last one
  for (int self = 2; self <= middle + 1; ++self) {
    AddArcList(numbers, Nodes(2, middle + 1, self));
  }
  return numbers;
}

// A dead end of capacity 1, then 199 routes of capacity 150 straight to the sink: each
// route takes 150 passes of 1 before it is full and the next one is taken.
Numbers ParallelRoutes() {
  const int middle = 200;
  const int sinkNode = middle + 2;
  Numbers numbers{1, middle, 0, 1};
  numbers.insert(numbers.end(), middle - 1, 150);
  AddArcList(numbers, Nodes(2, middle + 1));
  AddArcList(numbers, {}); // the dead end
  for (int route = 1; route < middle; ++route) {
    AddArcList(numbers, {sinkNode});
  }
  return numbers;
}

// The first vertex leads only to a dead end of capacity 1; the source reaches 198 middle
// vertices only backwards, against their arcs into it. They lead to each other (capacity 5)
// and to the last vertex, so the first routes fill them all and every later one books 1
// against an arc, leaving room behind.
Numbers ArcsIntoTheSource() {
  const int middle = 199;
  const int lastNode = middle + 2;
  Numbers numbers{1, middle, 1, 1};
  numbers.insert(numbers.end(), middle - 1, 5);
  AddArcList(numbers, {2});
  AddArcList(numbers, {}); // the dead end
  for (int self = 3; self <= middle + 1; ++self) {
    Numbers nodes = Nodes(3, middle + 1, self);
    nodes.insert(nodes.begin(), 0);
    nodes.push_back(lastNode);
    AddArcList(numbers, nodes);
  }
  return numbers;
}

// 67 vertices in each group. The first vertex leads to a dead end of capacity 1, so every
// pass books 1; every other first and middle vertex leads to every other middle and last
// one, so a pass runs down all middle vertices that have room (capacities 1 to 50) before
// it reaches the last group, and once they are full it goes there straight.
Numbers DenseLayers() {
  const int group = 67;
  const int deadEnd = group + 1;
  const int lastNode = 3 * group;
  Numbers numbers{group, group, group, 1};
  for (int node = deadEnd + 1; node < deadEnd + group; ++node) {
    numbers.push_back(node * 37 % 50 + 1);
  }
  AddArcList(numbers, {deadEnd});
  for (int self = 2; self < deadEnd + group; ++self) {
    AddArcList(numbers, self == deadEnd ? Numbers{} : Nodes(deadEnd + 1, lastNode, self));
  }
  return numbers;
}

} // namespace

const std::vector<HardInput> hardInputs = {
    {"dead-end-clique", "a 199-vertex clique of dead ends of capacity 1 in every pass",
     DeadEndClique},
    {"parallel-routes", "199 routes of 150 that fill one after another, a dead end of 1",
     ParallelRoutes},
    {"arcs-into-source", "routes entered against arcs into the source, dense arc lists",
     ArcsIntoTheSource},
    {"dense-layers", "three groups of 67, each first and middle vertex to every other one",
     DenseLayers},
};

std::string InputText(const std::vector<long long>& numbers) {
  std::string text;
  for (const long long n : numbers) {
    text += std::to_string(n);
    text += ' ';
  }
  text += "\r\n";
  return text;
}

} // namespace support
