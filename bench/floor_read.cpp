// The program without its search: it reads velk.in into the network and writes velk.out
// exactly as velk does. What velk costs beyond this is the search.
#include <cstdint>

#include "platform/platform.h"
#include "solver/places.h"
#include "solver/run.h"

int main() {
  platform::KeepStandardStreamsOpen();
  platform::TakeOverSignals();
  static velk::Run run;
  velk::StartUp(
      run, {&platform::systemCalls, nullptr, platform::CurrentFolder, platform::InterruptFlag()});
  velk::RunUntilStopped(run, [] {
    velk::CheckStackRoom(run, 0, velk::EntryCalls, velk::place::Entry);
    run.LoadNetwork();
    run.WriteResult();
    velk::NormalEnd(run);
  });
  platform::GiveBackInterrupt();
  platform::EndProcess(static_cast<std::uint8_t>(run.ExitStatus() & 0xFFU));
}
