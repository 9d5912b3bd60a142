// In-process time of the solve alone, for each hardest input, beside the plain search that
// the tests check the solver against.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "solver/search.h"
#include "tests/support/hard_inputs.h"
#include "tests/support/plain_search.h"
#include "textio/failure_stop.h"

namespace {

void Load(const support::HardInput& input) {
  std::ofstream("velk.in", std::ios::binary) << support::InputText(input.numbers());
  velk::StartUp();
  velk::LoadNetwork();
}

void Solve(benchmark::State& state, const support::HardInput* input) {
  Load(*input);
  for (auto _ : state) {
    velk::Solve();
    benchmark::DoNotOptimize(velk::flow[velk::sink]);
  }
  state.counters["result"] = velk::flow[velk::sink];
}

void PlainSolve(benchmark::State& state, const support::HardInput* input) {
  const std::vector<long long> numbers = input->numbers();
  plain::Result result;
  for (auto _ : state) {
    result = plain::Solve(numbers);
  }
  state.counters["result"] = result.flow[static_cast<std::size_t>(result.sink)];
  state.counters["passes"] = static_cast<double>(result.passes);
}

} // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/velk-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
    return 1;
  }
  for (const support::HardInput& input : support::hardInputs) {
    benchmark::RegisterBenchmark((std::string("solve/") + input.name).c_str(), Solve, &input)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("plain/") + input.name).c_str(), PlainSolve, &input)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove("velk.in");
  rmdir(dir);
  return 0;
}
