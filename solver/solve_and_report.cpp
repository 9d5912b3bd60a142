#include <cstdint>

#include "solver/network.h"
#include "solver/observer.h"
#include "solver/places.h"
#include "solver/search.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace velk {

template <typename Watch> void Solve(Watch& watch) {
  ClearFlows();
  for (RunPass(watch); pathFound; RunPass(watch)) {
    const std::int32_t repeats = RepeatsOfPass();
    watch.PassEnded(repeats);
    BookRoute(repeats * bottleneck);
  }
  watch.PassEnded(0);
}

template void Solve<Quiet>(Quiet& watch);
template void Solve<Observer>(Observer& watch);

void Solve() {
  Quiet quiet;
  Solve(quiet);
}

void SolveAndReport() {
  CheckStackRoom(sizeof(std::int32_t), RoutineCalls, place::SolveAndReport);
  Solve();
  WriteResult();
}

void WriteResult() {
  BindName(outputFile, "velk.out");
  CreateForWriting(outputFile);
  CheckFileResult(place::CreateOutput);
  WriteNumber(outputFile, flow[sink], 0);
  EndLine(outputFile);
  CheckFileResult(place::WriteResult);
  CloseFile(outputFile);
  CheckFileResult(place::CloseOutput);
}

} // namespace velk
