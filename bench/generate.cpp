// Writes the velk.in of a benchmark input to standard output; with no name, lists them with
// their shapes. The inputs are the hardest ones for the search, those built against its
// shortcuts, and those that show what reading the numbers and starting the process cost.
// `generate --random` lists the shapes of random networks; `generate SHAPE SEED` writes one.
// `generate --corpus` lists the corpus that other builds are held to native velk on, and
// `generate --corpus NAME` writes one of its inputs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/hard_inputs.h"
#include "tests/support/random_network.h"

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

// Some 1 million numbers: 31 first vertices, each with an arc list of 32767 random nodes of
// 201 vertices. Plain: decimal texts without leading zeros, one blank between them. Mixed:
// a third $ hexadecimal of either case, leading zeros up to eight bytes a text, and blanks,
// tabs, runs of blanks, LF and CR LF between them.
void NumberLists(bool mixed) {
  constexpr int Lists = 31;
  constexpr int ListLength = 32767;
  std::mt19937 random(mixed ? 3 : 2);
  std::string text = std::to_string(Lists) + " 0 170\n";
  const auto put = [&](unsigned value) {
    if (!mixed) {
      text += std::to_string(value);
      text += ' ';
      return;
    }
    char digits[16];
    const auto form = static_cast<unsigned>(random() % 6);
    const int width = static_cast<int>(random() % 9);
    std::snprintf(digits, sizeof digits,
                  form == 0   ? "$%0*X"
                  : form == 1 ? "$%0*x"
                              : "%0*u",
                  form < 2 ? std::min(width, 7) : width, value);
    text += digits;
    static const char* const separators[] = {" ", " ", " ", "\t", "  ", "\n", "\r\n", "   "};
    text += separators[random() % 8];
  };
  for (int v = 0; v < Lists; ++v) {
    put(ListLength);
    for (int arc = 0; arc < ListLength; ++arc) {
      put(static_cast<unsigned>(random() % 202));
    }
    text += '\n';
    Put(text);
    text.clear();
  }
}

// lists first vertices, each with an arc list of 32767 texts of 32 digits (node numbers of
// the first group or the sink, led by zeros) with no separator between them: one run of
// 1 MB for each list, which the reader takes 32 bytes at a time.
void LongTexts(int lists) {
  constexpr int ListLength = 32767;
  std::mt19937 random(32);
  std::string text = std::to_string(lists) + " 0 0\n";
  for (int list = 0; list < lists; ++list) {
    text += std::to_string(ListLength) + '\n';
    for (int arc = 0; arc < ListLength; ++arc) {
      const std::string node = std::to_string(1 + random() % static_cast<unsigned>(lists + 1));
      text += std::string(32 - node.size(), '0') + node;
    }
    text += '\n';
    Put(text);
    text.clear();
  }
}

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
    {"decimal-lists", "1 million decimal numbers, one blank between them",
     [] { NumberLists(false); }},
    {"mixed-forms", "1 million numbers, a third $ hex, leading zeros, mixed separators",
     [] { NumberLists(true); }},
    {"long-texts", "32767 texts of 32 digits in one run with no separator (1 MB)",
     [] { LongTexts(1); }},
    {"long-texts-20mb", "20 runs of 32767 texts of 32 digits, one for each list (21 MB)",
     [] { LongTexts(20); }},
};

// The random networks of the bench: those that fill the tables.
struct RandomShape {
  const char* name;
  support::Shape shape;
};

const RandomShape randomShapes[] = {
    {"random-sparse", support::Shape::FullSparse},
    {"random-dense", support::Shape::FullDense},
    {"random-mixed", support::Shape::FullMixed},
    {"random-deep", support::Shape::FullDeep},
};

// The corpus: random networks of every shape, and inputs that fail, each made from a small
// random network by one change, with the seed in its name so that each is the same at every
// build.
const char* const corpusShapes[support::ShapeCount] = {
    "small",       "large",      "dead-components", "tangled",
    "full-sparse", "full-dense", "full-mixed",      "full-deep"};
constexpr int CorpusSeeds = 20;

// Number texts that are no valid number, or that stand beside one.
const char* const oddTexts[] = {"1x",   "$",   "$g1", "--1", "+",  "1.5",    "0x10",  "$-1",
                                "\x01", "12a", "$$1", "-",   "1-", "$FFFFF", "99999", "-0"};

struct Change {
  const char* name;
  int count;
  // The input of seed, made from the text of a small random network drawn by random.
  std::string (*make)(std::mt19937& random, const std::string& text, int seed);
};

// The offset of a random number text of text and its length.
std::pair<std::size_t, std::size_t> SomeNumber(std::mt19937& random, const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] > ' ' && (i == 0 || text[i - 1] <= ' ')) {
      starts.push_back(i);
    }
  }
  const std::size_t start = starts[random() % starts.size()];
  return {start, text.find_first_of(" \r\n", start) - start};
}

const Change changes[] = {
    // A number text replaced by an odd one.
    {"odd-text", 16,
     [](std::mt19937& random, const std::string& text, int seed) {
       const auto [start, length] = SomeNumber(random, text);
       return text.substr(0, start) + oddTexts[seed % std::size(oddTexts)] +
              text.substr(start + length);
     }},
    // A count that the tables cannot hold, or a node number outside them.
    {"limit", 12,
     [](std::mt19937& random, const std::string& text, int seed) {
       const char* const counts[] = {"150 40 20 ", "-1 0 0 ", "0 202 0 ", "1 -2 1 "};
       if (seed % 2 == 0) {
         return std::string(counts[seed / 2 % std::size(counts)]) + text;
       }
       const auto [start, length] = SomeNumber(random, text);
       const char* const nodes[] = {"203", "-1", "$CB", "32767", "-32768", "65538"};
       return text.substr(0, start) + nodes[seed / 2 % std::size(nodes)] +
              text.substr(start + length);
     }},
    // The text cut at a random byte: the numbers past the end are read as 0.
    {"cut", 6,
     [](std::mt19937& random, const std::string& text, int /*seed*/) {
       return text.substr(0, random() % text.size());
     }},
    // Separators of every kind, and the end-of-file byte 0x1A.
    {"separators", 6,
     [](std::mt19937& random, const std::string& text, int seed) {
       std::string changed;
       const char* const separators[] = {"\t", "\r", "\n", "\f", "\v", "\x01", "  "};
       for (const char c : text) {
         changed += c == ' ' ? separators[random() % std::size(separators)] : std::string(1, c);
       }
       if (seed % 3 == 0) {
         changed.insert(changed.size() / 2, "\x1a");
       }
       return changed;
     }},
};

// Calls put(name, input) for each input of the corpus, until it returns true.
template <typename Put> void ForEachCorpusInput(Put put) {
  for (int shape = 0; shape < support::ShapeCount; ++shape) {
    for (int seed = 0; seed < CorpusSeeds; ++seed) {
      const std::string name = std::string(corpusShapes[shape]) + "-" + std::to_string(seed);
      if (put(name, [shape, seed] {
            std::mt19937 draw(static_cast<std::mt19937::result_type>(1000 + seed));
            return support::InputText(
                support::RandomNetwork(draw, static_cast<support::Shape>(shape)));
          })) {
        return;
      }
    }
  }
  for (const Change& change : changes) {
    for (int seed = 0; seed < change.count; ++seed) {
      const std::string name = std::string(change.name) + "-" + std::to_string(seed);
      if (put(name, [&change, seed] {
            std::mt19937 draw(static_cast<std::mt19937::result_type>(2000 + seed));
            const std::string text =
                support::InputText(support::RandomNetwork(draw, support::Shape::Small));
            return change.make(draw, text, seed);
          })) {
        return;
      }
    }
  }
}

int Corpus(const char* wanted) {
  bool found = false;
  ForEachCorpusInput([&](const std::string& name, auto make) {
    if (wanted == nullptr) {
      std::printf("%s\n", name.c_str());
      return false;
    }
    if (name != wanted) {
      return false;
    }
    Put(make());
    found = true;
    return true;
  });
  return wanted == nullptr || found ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && argc <= 3 && std::strcmp(argv[1], "--corpus") == 0) {
    return Corpus(argc == 3 ? argv[2] : nullptr);
  }
  if (argc == 2 && std::strcmp(argv[1], "--random") == 0) {
    for (const RandomShape& random : randomShapes) {
      std::printf("%s\n", random.name);
    }
    return 0;
  }
  if (argc == 3) {
    for (const RandomShape& random : randomShapes) {
      if (std::strcmp(argv[1], random.name) == 0) {
        std::mt19937 draw(
            static_cast<std::mt19937::result_type>(std::strtoul(argv[2], nullptr, 10)));
        PutNumbers(support::RandomNetwork(draw, random.shape));
        return 0;
      }
    }
    return 1;
  }
  for (const BenchInput& input : benchInputs) {
    if (argc < 2) {
      std::printf("%-20s %s\n", input.name, input.shape);
    } else if (std::strcmp(argv[1], input.name) == 0) {
      input.write();
      return 0;
    }
  }
  for (const auto* inputs : {&support::hardInputs, &support::trapInputs}) {
    for (const support::HardInput& input : *inputs) {
      if (argc < 2) {
        std::printf("%-20s %s\n", input.name, input.shape);
      } else if (std::strcmp(argv[1], input.name) == 0) {
        PutNumbers(input.numbers());
        return 0;
      }
    }
  }
  return argc < 2 ? 0 : 1;
}
