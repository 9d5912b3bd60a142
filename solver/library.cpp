#include <cstring>
#include <memory>
#include <string_view>

#include "solver/run.h"
#include "textio/systems.h"
#include "velk/velk.h"

namespace velk {

struct Solver::State {
  Run run;
};

namespace {

Outcome OutcomeOf(const Run& run) {
  Outcome outcome{};
  outcome.number = static_cast<std::int16_t>(run.ExitStatus());
  outcome.result = run.ExitStatus() == failure::None ? run.flow[run.sink] : 0;
  std::memcpy(outcome.report, run.ReportLine(), sizeof outcome.report);
  return outcome;
}

static_assert(sizeof(Outcome::report) == ReportLength + 1);

Outcome SolveInMemory(Run& run, const void* bytes, std::size_t size, const int* stop) {
  InputInMemory input(bytes, size);
  RunSolve(run, input.Files(stop));
  return OutcomeOf(run);
}

} // namespace

Solver::Solver() : state(std::make_unique<State>()) {}
Solver::~Solver() = default;

Outcome Solver::Solve(std::string_view input, const int* stop) {
  return SolveInMemory(state->run, input.data(), input.size(), stop);
}

Outcome Solver::SolveFolder(const char* folder, const int* stop) {
  RunProgramInFolder(state->run, FilesOfThisProcess(stop), folder);
  return OutcomeOf(state->run);
}

Outcome Solve(std::string_view input, const int* stop) { return Solver().Solve(input, stop); }

Outcome SolveFolder(const char* folder, const int* stop) {
  return Solver().SolveFolder(folder, stop);
}

} // namespace velk

extern "C" velk_outcome velk_solve(const void* data, size_t size, const int* stop) {
  // The bytes as they are, no view of them: a NULL data with a nonzero size fails the read.
  const auto run = std::make_unique<velk::Run>();
  return velk::SolveInMemory(*run, data, size, stop);
}

extern "C" velk_outcome velk_solve_folder(const char* folder, const int* stop) {
  return velk::SolveFolder(folder, stop);
}
