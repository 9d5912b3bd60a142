// The search's cost beside the plain walk's, input by input: the instructions of velk's
// solve on the loaded network and those of the plain walk on the same network, counted by
// callgrind's client requests around each and nothing else, and the vertices that the
// distinct passes entered, counted by an observer. The search is within its bound when it
// costs no more than the plain walk and Allowance instructions for each vertex entered.
//
// Runs under callgrind only: valgrind --tool=callgrind --callgrind-out-file=PREFIX
//   velk_search_cost [--check] PREFIX NAME FILE [NAME FILE ...]
// A NAME with a slash (random-sparse/17) is one of a group of inputs, shown as one line:
// the median, 95th percentile and worst of its ratios. --check: the exit status is 1 when
// an input is above its bound, or a group of random networks above Random times the plain
// walk, or one of the inputs built against the shortcuts (support::trapInputs) above the
// plain walk.
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "solver/observer.h"
#include "solver/run.h"
#include "tests/support/hard_inputs.h"
#include "tests/support/plain_walk.h"
#include "textio/failure_stop.h"

namespace {

constexpr long Allowance = 30; // instructions for each vertex entered in the distinct passes
constexpr double Random = 1.1; // the most a random network may cost, against the plain walk

// The vertices the distinct passes enter, as a plain walk enters them.
struct EntryCount : velk::Observer {
  long entered = 0;
  long passes = 0;
  void NumberRead(velk::Reading /*what*/, velk::Vertex /*vertex*/, std::int32_t /*value*/,
                  const velk::ReadEnd& /*end*/) override {}
  void NetworkLoaded(const velk::Network& /*network*/) override {}
  void Entered(velk::Vertex /*v*/) override { ++entered; }
  void EnteredAtOnce(const velk::VertexSet& vertices) override {
    for (const std::uint64_t word : vertices.word) {
      entered += __builtin_popcountll(word);
    }
  }
  void BottleneckLowered(velk::Vertex /*v*/) override {}
  void PassEnded(const velk::PassEnd& /*pass*/, const velk::Network& /*network*/) override {
    ++passes;
  }
  void RunEnded(const velk::RunEnd& /*end*/) override {}
};

// The instructions callgrind counted since the last dump, read from the dump it writes now.
class Dumps {
public:
  explicit Dumps(std::string prefix) : prefix_(std::move(prefix)) {}
  long Take() {
    CALLGRIND_DUMP_STATS;
    const std::string name = prefix_ + "." + std::to_string(++count_);
    std::ifstream dump(name);
    std::string line;
    long total = -1;
    while (std::getline(dump, line)) {
      if (line.rfind("totals: ", 0) == 0) {
        total = std::atol(line.c_str() + 8);
      }
    }
    std::filesystem::remove(name);
    return total;
  }
  static void Start() { CALLGRIND_ZERO_STATS; }

private:
  std::string prefix_;
  int count_ = 0;
};

struct Cost {
  std::string name;
  long passes = 0;
  long entered = 0;
  long search = 0;
  long plainWalk = 0;
  double Ratio() const { return static_cast<double>(search) / static_cast<double>(plainWalk); }
  // Instructions beyond the plain walk, for each vertex entered.
  double ExcessPerVertex() const {
    return static_cast<double>(search - plainWalk) / static_cast<double>(std::max(entered, 1L));
  }
  bool WithinAllowance() const { return search <= plainWalk + Allowance * entered; }
};

// Measures one network: false when the search and the plain walk disagree.
bool Measure(velk::Run& run, const std::string& file, Dumps& dumps, long overhead, Cost& cost) {
  std::filesystem::copy_file(file, "velk.in", std::filesystem::copy_options::overwrite_existing);
  velk::StartUp(run, {&platform::systemCalls, nullptr, platform::CurrentFolder, nullptr});
  EntryCount count;
  std::int32_t watched = 0;
  std::int32_t result = 0;
  plain::WalkResult walk;
  const bool stopped = velk::RunUntilStopped(run, [&] {
    run.LoadNetwork();
    run.Solve(static_cast<velk::Observer&>(count));
    watched = run.flow[run.sink];
    Dumps::Start();
    run.Solve();
    cost.search = dumps.Take() - overhead;
    result = run.flow[run.sink];
    plain::TakeLoadedNetwork(run);
    Dumps::Start();
    walk = plain::Walk();
    cost.plainWalk = dumps.Take() - overhead;
  });
  cost.passes = count.passes;
  cost.entered = count.entered;
  if (stopped || walk.sinkFlow != result || watched != result || walk.passes != count.passes ||
      walk.entered != count.entered) {
    std::printf("%s: the search gives %d in %ld passes entering %ld, the plain walk %d in %ld "
                "entering %ld%s\n",
                cost.name.c_str(), result, count.passes, count.entered, walk.sinkFlow, walk.passes,
                walk.entered, stopped ? "; the run stopped" : "");
    return false;
  }
  return true;
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::lround(q * static_cast<double>(values.size() - 1)));
  return values[at];
}

} // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool check = argc > 1 && std::string(argv[1]) == "--check";
  first += check ? 1 : 0;
  if (argc < first + 1 || (argc - first - 1) % 2 != 0) {
    std::fprintf(stderr, "usage: velk_search_cost [--check] PREFIX NAME FILE [NAME FILE ...]\n");
    return 2;
  }
  if (RUNNING_ON_VALGRIND == 0) {
    std::fprintf(stderr, "velk_search_cost counts instructions under callgrind only\n");
    return 2;
  }
  Dumps dumps(argv[first]);
  Dumps::Start();
  const long overhead = dumps.Take(); // of the two requests themselves
  bool agree = true;
  bool within = true;
  std::printf("the search's instructions beside the plain walk's (callgrind); entered: the "
              "vertices of the distinct passes; bound: the plain walk and %ld a vertex entered\n",
              Allowance);
  std::printf("%-22s %6s %8s %11s %11s %7s %9s %s\n", "input", "passes", "entered", "search",
              "plain walk", "ratio", "excess/v", "bound");
  std::map<std::string, std::vector<Cost>> groups;
  const auto owned = std::make_unique<velk::Run>(); // too large for the stack
  for (int a = first + 1; a + 1 < argc; a += 2) {
    Cost cost;
    cost.name = argv[a];
    agree = Measure(*owned, argv[a + 1], dumps, overhead, cost) && agree;
    const std::size_t slash = cost.name.find('/');
    if (slash != std::string::npos) {
      groups[cost.name.substr(0, slash)].push_back(cost);
      continue;
    }
    const bool trap =
        std::any_of(support::trapInputs.begin(), support::trapInputs.end(),
                    [&](const support::HardInput& input) { return cost.name == input.name; });
    const bool held = cost.WithinAllowance() && (!trap || cost.search <= cost.plainWalk);
    within = within && held;
    std::printf("%-22s %6ld %8ld %11ld %11ld %7.3f %9.1f %s\n", cost.name.c_str(), cost.passes,
                cost.entered, cost.search, cost.plainWalk, cost.Ratio(), cost.ExcessPerVertex(),
                held ? "held" : "ABOVE");
  }
  if (!groups.empty()) {
    std::printf("\nrandom networks: ratios of the search to the plain walk; bound: each within "
                "the allowance and %.2f times the plain walk\n",
                Random);
    std::printf("%-16s %5s %8s %7s %7s %7s %6s %9s %-24s %s\n", "shape", "count", "entered",
                "median", "95th", "worst", "above1", "excess/v", "worst input", "bound");
  }
  for (const auto& [shape, costs] : groups) {
    std::vector<double> ratios;
    long entered = 0;
    int above = 0;
    bool held = true;
    const Cost* worst = &costs.front();
    double mostExcess = costs.front().ExcessPerVertex();
    for (const Cost& cost : costs) {
      ratios.push_back(cost.Ratio());
      entered += cost.entered;
      above += cost.search > cost.plainWalk ? 1 : 0;
      held = held && cost.WithinAllowance() && cost.Ratio() <= Random;
      worst = cost.Ratio() > worst->Ratio() ? &cost : worst;
      mostExcess = std::max(mostExcess, cost.ExcessPerVertex());
    }
    within = within && held;
    std::printf("%-16s %5zu %8ld %7.3f %7.3f %7.3f %6d %9.1f %-24s %s\n", shape.c_str(),
                costs.size(), entered / static_cast<long>(costs.size()), Quantile(ratios, 0.5),
                Quantile(ratios, 0.95), worst->Ratio(), above, mostExcess, worst->name.c_str(),
                held ? "held" : "ABOVE");
  }
  std::filesystem::remove("velk.in");
  if (!agree) {
    return 1;
  }
  return check && !within ? 1 : 0;
}
