// velk-batch [-j N] [--jsonl FILE] [--shard K/N] [-0] [FOLDER...]: solves each folder as
// velk started in it would, many at once, in one process.
#include <unistd.h>

#include <string>

#include "batch/batch.h"
#include "batch/output.h"
#include "platform/platform.h"

// The process around the batch: the set-up that velk's main does, the runs, the interrupt
// given back.
int main(int argc, char** argv) {
  platform::KeepStandardStreamsOpen();
  std::string error;
  const auto options = batch::ParseCommandLine(argc, argv, error);
  if (!options) {
    (void)batch::WriteAll(STDERR_FILENO, "velk-batch: " + error + "\n" + batch::Usage);
    return batch::BadCommandLine;
  }
  if (options->help) {
    return batch::WriteAll(STDOUT_FILENO, batch::Usage) ? batch::AllSolved : batch::OwnFileFailed;
  }
  // From here on a closed pipe or a file-size limit fails a write with an errno, for the
  // runs and velk-batch's own output alike, and the interrupt sets the stop of every run.
  platform::TakeOverSignals();
  const int status = batch::RunBatch(*options, batch::Streams{}, platform::InterruptFlag());
  platform::GiveBackInterrupt();
  return status;
}
