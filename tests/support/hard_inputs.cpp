#include "tests/support/hard_inputs.h"

#include <cstdio>
#include <random>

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

// Vertex 2 leads to every middle vertex. The first is a dead end of capacity 1; each of the
// other 198 (capacity 151) leads to the last vertex, which every pass enters, and from it,
// against their arcs, each middle vertex that still has room. The routes fill one by one.
Numbers ParallelFill() {
  const int middle = 199;
  const int lastNode = middle + 2;
  Numbers numbers{1, middle, 1, 1};
  numbers.insert(numbers.end(), middle - 1, 151);
  AddArcList(numbers, Nodes(2, middle + 1));
  AddArcList(numbers, {}); // the dead end
  for (int route = 1; route < middle; ++route) {
    AddArcList(numbers, {lastNode});
  }
  return numbers;
}

// Vertex 2 leads to 66 pairs of dead vertices, a -> b, the first of capacity 1, then to 66
// routes of capacity 455 to the last vertex: every pass enters all pairs that it can
// before it takes a route.
Numbers DeadPairsBehindRoutes() {
  const int pairs = 66;
  const int routes = 67;
  const int middle = 2 * pairs + routes; // 199
  const int firstRoute = 2 + 2 * pairs;  // node number of the first route
  const int lastNode = middle + 2;
  Numbers numbers{1, middle, 1};
  for (int pair = 0; pair < pairs; ++pair) {
    numbers.push_back(pair == 0 ? 1 : 2 + pair % 7); // a
    numbers.push_back(30000);                        // b
  }
  numbers.insert(numbers.end(), routes, 455);
  Numbers fromFirst;
  for (int pair = 0; pair < pairs; ++pair) {
    fromFirst.push_back(2 + 2 * pair);
  }
  for (int route = 0; route < routes; ++route) {
    fromFirst.push_back(firstRoute + route);
  }
  AddArcList(numbers, fromFirst);
  for (int pair = 0; pair < pairs; ++pair) {
    AddArcList(numbers, {3 + 2 * pair}); // a -> b
    AddArcList(numbers, {});             // b: a dead end
  }
  for (int route = 0; route < routes; ++route) {
    AddArcList(numbers, {lastNode});
  }
  return numbers;
}

// Vertex 2 leads to a dead end of capacity 1 and to 12 parallel vertices (capacity 385);
// each of these leads to the last vertex and to the head of a chain of 186 dead vertices.
// A pass enters the chain from the first parallel vertex with room, 189 levels deep, and
// from its head steps back into the next parallel vertex, which leads on: the route books
// against an arc, and the flows of the parallel vertices fall below 0.
Numbers LongChainBehindParallel() {
  const int parallel = 12;
  const int chain = 186;
  const int middle = 1 + chain + parallel; // 199
  const int head = 3;                      // node number of the chain's head
  const int firstParallel = head + chain;
  const int lastNode = middle + 2;
  Numbers numbers{1, middle, 1, 1};
  numbers.insert(numbers.end(), chain, 30000);
  numbers.insert(numbers.end(), parallel, 385);
  Numbers fromFirst{2};
  for (int p = 0; p < parallel; ++p) {
    fromFirst.push_back(firstParallel + p);
  }
  AddArcList(numbers, fromFirst);
  AddArcList(numbers, {}); // the dead end
  for (int link = 0; link < chain; ++link) {
    AddArcList(numbers, link + 1 < chain ? Numbers{head + link + 1} : Numbers{});
  }
  for (int p = 0; p < parallel; ++p) {
    AddArcList(numbers, {head, lastNode});
  }
  return numbers;
}

// 199 routes to the last vertex, capacities falling from 398 to 201, the last one 1: every
// pass enters, against their arcs, all routes behind its own, and each of them lowers the
// bottleneck, down to 1.
Numbers DeadEndsHoldTheBottleneck() {
  const int middle = 199;
  const int lastNode = middle + 2;
  Numbers numbers{1, middle, 1};
  for (int route = 0; route + 1 < middle; ++route) {
    numbers.push_back(398 - route);
  }
  numbers.push_back(1);
  AddArcList(numbers, Nodes(2, middle + 1));
  for (int route = 0; route < middle; ++route) {
    AddArcList(numbers, {lastNode});
  }
  return numbers;
}

// Vertex 2 leads to a dead end of capacity 1 and to 99 vertices A (capacity 6); each A
// leads to every one of 99 vertices B, each B to the last vertex. A pass zigzags A1, B1,
// back into A2, B2, ... through every vertex: when the A nearest the source fills, every
// step of the route after it moves.
Numbers ShiftingRoutes() {
  const int layer = 99;
  const int middle = 1 + 2 * layer; // 199
  const int firstA = 3;
  const int firstB = firstA + layer;
  const int lastNode = middle + 2;
  Numbers numbers{1, middle, 1, 1};
  numbers.insert(numbers.end(), layer, 6);
  numbers.insert(numbers.end(), layer, 30000);
  Numbers fromFirst = Nodes(firstA, firstB - 1);
  fromFirst.insert(fromFirst.begin(), 2);
  AddArcList(numbers, fromFirst);
  AddArcList(numbers, {}); // the dead end
  for (int a = 0; a < layer; ++a) {
    AddArcList(numbers, Nodes(firstB, firstB + layer - 1));
  }
  for (int b = 0; b < layer; ++b) {
    AddArcList(numbers, {lastNode});
  }
  return numbers;
}

// The first vertex leads to 195 vertices u of capacity 1, each of which leads to v; the
// first u goes there by way of y, which shares the leaf l with v. Every pass goes by a u of
// its own, and from v enters every u that has room left, then l and z: the leaves of v in
// the first pass, with y on the route, while in every later pass y is still to enter, and
// l, in the midst of v's other leaves, leads to it before v's scan reaches z.
Numbers LeafRim() {
  const int units = 195;
  const int firstUnit = 2;
  const int v = firstUnit + units; // 197
  const int leaf = v + 1;
  const int z = leaf + 1;
  const int y = z + 1;
  const int lastNode = y + 1; // 201
  Numbers numbers{1, units + 4, 1};
  numbers.insert(numbers.end(), units, 1);
  numbers.insert(numbers.end(), 4, 30000); // v, l, z, y
  AddArcList(numbers, Nodes(firstUnit, v - 1));
  AddArcList(numbers, {y});
  for (int unit = 1; unit < units; ++unit) {
    AddArcList(numbers, {v});
  }
  AddArcList(numbers, {leaf, z, lastNode}); // v
  AddArcList(numbers, {});                  // l
  AddArcList(numbers, {});                  // z
  AddArcList(numbers, {v, leaf});           // y
  return numbers;
}

// A ladder of dead vertices entered before the route: x1 leads to x2, ..., x97 to x98, and
// each x also to a leaf z numbered after every x. Each x closes a dead component that holds
// the components of the x below it, and the sibling z that its parent enters next keeps it
// apart: 98 components nested 98 deep. A route through r1 (capacity 1) fills at once, and
// the next pass goes on from r2.
Numbers NestedDeadComponents() {
  const int rungs = 98;
  const int firstX = 2;
  const int firstZ = firstX + rungs; // 100
  const int r1 = firstZ + rungs;     // 198
  const int lastNode = r1 + 2;       // 200
  Numbers numbers{1, 2 * rungs + 2, 1};
  numbers.insert(numbers.end(), 2 * rungs, 30000);
  numbers.insert(numbers.end(), {1, 1}); // r1, r2
  AddArcList(numbers, {firstX, r1, r1 + 1});
  for (int rung = 0; rung < rungs; ++rung) {
    Numbers nodes{firstZ + rung};
    if (rung + 1 < rungs) {
      nodes.insert(nodes.begin(), firstX + rung + 1);
    }
    AddArcList(numbers, nodes);
  }
  for (int rung = 0; rung < rungs; ++rung) {
    AddArcList(numbers, {}); // z
  }
  AddArcList(numbers, {lastNode});
  AddArcList(numbers, {lastNode});
  return numbers;
}

// The first vertex leads to 3 vertices a of capacity 1, each leading to 16 dead components
// of its own (a vertex p and three leaves under it) and then to a last vertex of its own. A
// pass enters the components of one a and fills it; the next pass goes on from the first
// vertex to the next a, and no pass enters those components again: what is remembered of
// them is never used.
Numbers UnusedDeadComponents() {
  const int fans = 3;
  const int components = 16;
  const int fanSize = 1 + 4 * components;
  const int middle = fans * fanSize;
  Numbers numbers{1, middle, fans};
  for (int fan = 0; fan < fans; ++fan) {
    numbers.push_back(1);
    numbers.insert(numbers.end(), fanSize - 1, 30000);
  }
  Numbers fromFirst;
  for (int fan = 0; fan < fans; ++fan) {
    fromFirst.push_back(2 + fan * fanSize);
  }
  AddArcList(numbers, fromFirst);
  for (int fan = 0; fan < fans; ++fan) {
    const int a = 2 + fan * fanSize;
    Numbers fromA;
    for (int c = 0; c < components; ++c) {
      fromA.push_back(a + 1 + 4 * c);
    }
    fromA.push_back(2 + middle + fan); // its last vertex
    AddArcList(numbers, fromA);
    for (int c = 0; c < components; ++c) {
      const int p = a + 1 + 4 * c;
      AddArcList(numbers, {p + 1, p + 2, p + 3});
      for (int leaf = 0; leaf < 3; ++leaf) {
        AddArcList(numbers, {});
      }
    }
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
    {"parallel-fill", "a dead end of 1, then 198 routes of 151 that the last vertex sees back",
     ParallelFill},
    {"dead-pairs", "66 pairs of dead vertices entered before one of 67 parallel routes",
     DeadPairsBehindRoutes},
    {"chain-behind", "a chain of 186 dead vertices behind 12 parallel ones, stepped back",
     LongChainBehindParallel},
    {"dead-end-bottleneck", "199 routes whose dead ends lower the bottleneck in every pass",
     DeadEndsHoldTheBottleneck},
    {"shifting-routes", "a route through every vertex that moves whenever a vertex fills",
     ShiftingRoutes},
};

const std::vector<HardInput> trapInputs = {
    {"leaf-rim", "195 routes of 1 to v, whose leaves are refused once y is off the route", LeafRim},
    {"nested-dead", "98 dead components nested 98 deep, remembered in one pass",
     NestedDeadComponents},
    {"unused-dead", "3 vertices of 1, each with 16 dead components that no later pass enters",
     UnusedDeadComponents},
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

WrittenInput ManyNumbers() {
  constexpr int First = 60;
  constexpr int Middle = 80;
  constexpr int Last = 61;
  constexpr int ListLength = 32767;
  std::mt19937 random(11);
  WrittenInput input;
  input.numbers.reserve(std::size_t{3 + Middle + (First + Middle) * (1 + ListLength)});
  input.text.reserve(22U << 20U);
  const auto put = [&](long long value) {
    input.numbers.push_back(value);
    char digits[24];
    const auto form = static_cast<unsigned>(random() % 20);
    const auto zeros = static_cast<unsigned>(random() % 7);
    const char* leading = zeros < 4 ? "" : zeros < 6 ? "0" : "00";
    if (form < 2) {
      std::snprintf(digits, sizeof digits, form == 0 ? "$%s%llX" : "$%s%llx", leading, value);
    } else {
      std::snprintf(digits, sizeof digits, "%s%lld", leading, value);
    }
    input.text += digits;
    const auto separator = static_cast<unsigned>(random() % 10);
    input.text += separator < 7 ? " " : separator == 7 ? "\t" : separator == 8 ? "\n" : "\r\n";
  };
  put(First);
  put(Middle);
  put(Last);
  for (int i = 0; i < Middle; ++i) {
    put(static_cast<long long>(1 + random() % 400));
  }
  for (int v = 0; v < First + Middle; ++v) {
    const bool first = v < First;
    const int lowest = first ? First + 1 : First + Middle + 1;
    const int count = first ? Middle : Last;
    put(ListLength);
    for (int arc = 0; arc < ListLength; ++arc) {
      put(lowest + static_cast<int>(random() % static_cast<unsigned>(count)));
    }
  }
  return input;
}

} // namespace support
