#include <cstdint>

#include "solver/network.h"
#include "solver/observer.h"
#include "solver/places.h"
#include "solver/run.h"
#include "solver/search.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace velk {

template <typename Watch> void Run::Solve(Watch& watch) {
  ClearFlows();
  for (RunPass(watch); PathFound(); RunPass(watch)) {
    const std::int32_t repeats = RepeatsOfPass();
    watch.PassEnded(repeats);
    BookRoute(repeats * Bottleneck());
  }
  watch.PassEnded(0);
}

template void Run::Solve<Quiet>(Quiet& watch);
template void Run::Solve<ObserverWatch>(ObserverWatch& watch);

void Run::Solve() {
  Quiet quiet;
  Solve(quiet);
}

void Run::Solve(Observer& observer) {
  ObserverWatch watch(observer, *this);
  Solve(watch);
}

void Run::SolveAndReport() {
  CheckStackRoom(*this, sizeof(std::int32_t), RoutineCalls, place::SolveAndReport);
  Solve();
  WriteResult();
}

void Run::WriteResult() {
  BindName(outputFile, "velk.out");
  CreateForWriting(*this, outputFile);
  CheckFileResult(*this, place::CreateOutput);
  WriteNumber(*this, outputFile, flow[sink], 0);
  EndLine(*this, outputFile);
  CheckFileResult(*this, place::WriteResult);
  CloseFile(*this, outputFile);
  CheckFileResult(*this, place::CloseOutput);
}

} // namespace velk
