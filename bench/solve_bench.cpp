// In-process time of the solve alone, for each hardest input, beside the plain search that
// the tests check the solver against.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "solver/run.h"
#include "tests/support/hard_inputs.h"
#include "tests/support/plain_search.h"
#include "textio/failure_stop.h"

namespace {

void Load(velk::Run& run, const support::HardInput& input) {
  std::ofstream("velk.in", std::ios::binary) << support::InputText(input.numbers());
  velk::StartUp(run, {&platform::systemCalls, nullptr, platform::CurrentFolder, nullptr});
  velk::RunUntilStopped(run, [&run] { run.LoadNetwork(); });
}

void Solve(benchmark::State& state, const support::HardInput* input) {
  const auto owned = std::make_unique<velk::Run>();
  velk::Run& run = *owned;
  Load(run, *input);
  for (auto _ : state) {
    run.Solve();
    benchmark::DoNotOptimize(run.flow[run.sink]);
  }
  state.counters["result"] = run.flow[run.sink];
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
