#include "solver/network.h"
#include "solver/observer.h"
#include "solver/places.h"
#include "solver/run.h"
#include "textio/failure_stop.h"

namespace velk {

namespace {

// The program entry's own steps, once the run has started up.
void Program(Run& run) {
  CheckStackRoom(run, 0, EntryCalls, place::Entry);
  run.LoadNetwork();
  run.SolveAndReport();
  NormalEnd(run);
}

} // namespace

void Run::LoadNetwork(Observer& observer) {
  ObserverWatch watch(observer, *this);
  LoadNetwork(watch);
  observer.NetworkLoaded(*this);
}

void RunProgram(Run& run, const System& system) {
  StartUp(run, system);
  RunUntilStopped(run, [&run] { Program(run); });
}

void RunProgramInFolder(Run& run, const System& system, const char* path) {
  StartUp(run, system);
  RunUntilStopped(run, [&run, path] {
    EnterFolder(run, path);
    CheckFileResult(run, place::EnterFolder);
    Program(run);
  });
}

void RunSolve(Run& run, const System& system) {
  StartUp(run, system);
  RunUntilStopped(run, [&run] {
    CheckStackRoom(run, 0, EntryCalls, place::Entry);
    run.LoadNetwork();
    CheckStackRoom(run, sizeof(std::int32_t), RoutineCalls, place::SolveAndReport);
    run.Solve();
    NormalEnd(run);
  });
}

void RunWatched(Run& run, const System& system, Observer& observer) {
  StartUp(run, system);
  RunUntilStopped(run, [&run, &observer] {
    run.LoadNetwork(observer);
    run.Solve(observer);
    NormalEnd(run);
  });
  observer.RunEnded({run.ExitStatus(), run.Location(), run.ReportLine()});
}

} // namespace velk
