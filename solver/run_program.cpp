#include "solver/network.h"
#include "solver/places.h"
#include "textio/failure_stop.h"

namespace velk {

void RunProgram() {
  StartUp();
  CheckStackRoom(0, EntryCalls, place::Entry);
  LoadNetwork();
  SolveAndReport();
  NormalEnd();
}

} // namespace velk
