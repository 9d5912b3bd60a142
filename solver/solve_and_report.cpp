#include <cstdint>

#include "solver/network.h"
#include "solver/places.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace velk {

void Solve() {
  ClearFlows();
  for (RunPass(); pathFound; RunPass()) {
    BookRoute(RepeatsOfPass() * bottleneck);
  }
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
