#include "bench/hard_inputs.h"

namespace bench {

namespace {

// Vertex 2 leads into a clique of 199 middle vertices of capacity 1, which have no way on:
// every pass runs down all of them, 201 levels deep, before it takes the direct route to
// the last vertex. Each pass books 1.
std::vector<long long> DeadEndClique() {
  const int middle = 199;
  std::vector<long long> numbers{1, middle, 1};
  numbers.insert(numbers.end(), middle, 1);
  numbers.push_back(middle + 1); // vertex 2: every middle node, then the last one
  for (int node = 2; node <= middle + 2; ++node) {
    numbers.push_back(node);
  }
  for (int self = 2; self <= middle + 1; ++self) {
    numbers.push_back(middle - 1);
    for (int node = 2; node <= middle + 1; ++node) {
      if (node != self) {
        numbers.push_back(node);
      }
    }
  }
  return numbers;
}

// A dead end of capacity 1, then 199 routes of capacity 150 straight to the sink: each
// route takes 150 passes of 1 before it is full and the next one is taken.
std::vector<long long> ParallelRoutes() {
  const int middle = 200;
  const int sinkNode = middle + 2;
  std::vector<long long> numbers{1, middle, 0, 1};
  numbers.insert(numbers.end(), middle - 1, 150);
  numbers.push_back(middle);
  for (int node = 2; node <= middle + 1; ++node) {
    numbers.push_back(node);
  }
  numbers.push_back(0); // the dead end
  for (int route = 1; route < middle; ++route) {
    numbers.insert(numbers.end(), {1, sinkNode});
  }
  return numbers;
}

// The first vertex is a dead end behind one of capacity 1; the source reaches 198 middle
// vertices only backwards, against their arcs into it. They lead to each other (capacity 5)
// and to the last vertex, so the first routes fill them all and every later one books 1
// against an arc, leaving room behind.
std::vector<long long> ArcsIntoTheSource() {
  const int middle = 199;
  const int lastNode = middle + 2;
  std::vector<long long> numbers{1, middle, 1, 1};
  numbers.insert(numbers.end(), middle - 1, 5);
  numbers.insert(numbers.end(), {1, 2}); // vertex 2 leads to the dead end only
  numbers.push_back(0);
  for (int self = 3; self <= middle + 1; ++self) {
    numbers.push_back(middle);
    numbers.push_back(0);
    for (int node = 3; node <= middle + 1; ++node) {
      if (node != self) {
        numbers.push_back(node);
      }
    }
    numbers.push_back(lastNode);
  }
  return numbers;
}

// 67 vertices in each group. The first vertex leads to a dead end of capacity 1, so every
// pass books 1; every other first and middle vertex leads to every other middle and last
// one, so a pass runs down all middle vertices that have room (capacities 1 to 50) before
// it reaches the last group, and once they are full it goes there straight.
std::vector<long long> DenseLayers() {
  const int group = 67;
  const int firstMiddle = group + 1;
  const int lastLast = 3 * group;
  std::vector<long long> numbers{group, group, group, 1};
  for (int node = firstMiddle + 1; node < firstMiddle + group; ++node) {
    numbers.push_back(node * 37 % 50 + 1);
  }
  numbers.insert(numbers.end(), {1, firstMiddle});
  for (int self = 2; self < firstMiddle + group; ++self) {
    if (self == firstMiddle) {
      numbers.push_back(0); // the dead end
      continue;
    }
    numbers.push_back(lastLast - firstMiddle - (self > firstMiddle ? 1 : 0));
    for (int node = firstMiddle + 1; node <= lastLast; ++node) {
      if (node != self) {
        numbers.push_back(node);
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
    {"dense-layers", "three groups of 67, each first and middle vertex to all further ones",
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

} // namespace bench
