#include <cstdint>

#include "platform/platform.h"
#include "solver/run.h"
#include "textio/systems.h"

// The process around one run: its set-up, the run in the current folder, then the report
// line and the exit status.
int main() {
  platform::KeepStandardStreamsOpen();
  platform::TakeOverSignals();
  platform::HoldTerminationWhileWriting();
  static velk::Run run; // zero before the run, as every variable of the program starts
  velk::RunProgram(run, velk::FilesOfThisProcess(platform::InterruptFlag()));
  platform::GiveBackInterrupt();
  if (run.ReportLine()[0] != '\0') {
    platform::WriteStandardOutput(run.ReportLine(), velk::ReportLength);
  }
  platform::EndProcess(static_cast<std::uint8_t>(run.ExitStatus() & 0xFFU));
}
