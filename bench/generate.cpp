// Writes the velk.in of a benchmark input to standard output; with no name, lists them with
// their shapes. The inputs are the hardest ones for the search, and those that show what
// reading the numbers and starting the process cost.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/hard_inputs.h"

namespace {

using Numbers = std::vector<long long>;

void Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void PutNumbers(const Numbers& numbers) { Put(support::InputText(numbers)); }

// The node numbers from first to last.
Numbers Nodes(int first, int last) {
  Numbers nodes;
  for (int node = first; node <= last; ++node) {
    nodes.push_back(node);
  }
  return nodes;
}

void AddArcList(Numbers& numbers, const Numbers& nodes) {
  numbers.push_back(static_cast<long long>(nodes.size()));
  numbers.insert(numbers.end(), nodes.begin(), nodes.end());
}

constexpr int Middle = 199;
constexpr int LastNode = Middle + 2;

// One first vertex listing the 199 middle vertices; arcs(i) is the arc list of middle
// vertex i (node i + 2).
template <typename Arcs> Numbers MiddleRanks(const Numbers& capacities, Arcs arcs, bool toLast) {
  Numbers numbers{1, Middle, 1};
  numbers.insert(numbers.end(), capacities.begin(), capacities.end());
  Numbers first = Nodes(2, Middle + 1);
  if (toLast) {
    first.push_back(LastNode);
  }
  AddArcList(numbers, first);
  for (int i = 0; i < Middle; ++i) {
    AddArcList(numbers, arcs(i));
  }
  return numbers;
}

// 199 dead ends of capacity 1 with no arcs, and the first vertex's arc to the last one.
void DeadEnds() {
  PutNumbers(MiddleRanks(
      Numbers(Middle, 1), [](int) { return Numbers{}; }, true));
}

// The same dead ends, each with arcs to the next 20 middle vertices.
void DenseDeadEnds() {
  PutNumbers(MiddleRanks(
      Numbers(Middle, 1), [](int i) { return Nodes(i + 3, std::min(i + 22, Middle + 1)); }, true));
}

// A dead end of capacity 1, then 198 routes of 151 to the last vertex, filled one by one.
void RoutesOneByOne() {
  Numbers capacities(Middle, 151);
  capacities[0] = 1;
  PutNumbers(MiddleRanks(
      capacities, [](int i) { return i == 0 ? Numbers{} : Numbers{LastNode}; }, false));
}

// 198 dead ends of capacity 1, each with arcs to all the others, and one vertex of 30000 on
// to the last vertex.
void CliqueOfDeadEnds() {
  Numbers capacities(Middle, 1);
  capacities[Middle - 1] = 30000;
  PutNumbers(MiddleRanks(
      capacities,
      [](int i) {
        if (i == Middle - 1) {
          return Numbers{LastNode};
        }
        Numbers nodes;
        for (int other = 0; other < Middle - 1; ++other) {
          if (other != i) {
            nodes.push_back(other + 2);
          }
        }
        return nodes;
      },
      false));
}

void ArcIntoTheSource() { PutNumbers({1, 2, 1, 1, 5, 1, 2, 1, 4, 2, 4, 0}); }

void ManyNumbers() { Put(support::ManyNumbers().text); }

struct BenchInput {
  const char* name;
  const char* shape;
  void (*write)();
};

const BenchInput benchInputs[] = {
    {"many-numbers", "4.6 million numbers, mixed widths and separators, some $ hex", ManyNumbers},
    {"clique-of-dead-ends", "198 dead ends of 1, each with arcs to all others; 30000 passes",
     CliqueOfDeadEnds},
    {"dense-dead-ends", "199 dead ends of 1, each with arcs to the next 20", DenseDeadEnds},
    {"routes-one-by-one", "a dead end of 1, then 198 routes of 151 filled one by one",
     RoutesOneByOne},
    {"dead-ends", "199 dead ends of capacity 1 and no arcs; 30000 passes", DeadEnds},
    {"arc-into-source", "the 12 numbers 1 2 1 1 5 1 2 1 4 2 4 0", ArcIntoTheSource},
};

} // namespace

int main(int argc, char** argv) {
  for (const BenchInput& input : benchInputs) {
    if (argc < 2) {
      std::printf("%-20s %s\n", input.name, input.shape);
    } else if (std::strcmp(argv[1], input.name) == 0) {
      input.write();
      return 0;
    }
  }
  for (const support::HardInput& input : support::hardInputs) {
    if (argc < 2) {
      std::printf("%-20s %s\n", input.name, input.shape);
    } else if (std::strcmp(argv[1], input.name) == 0) {
      PutNumbers(input.numbers());
      return 0;
    }
  }
  return argc < 2 ? 0 : 1;
}
