// velk-batch [-j N] [--jsonl FILE] [--shard K/N] [-0] [FOLDER...]: solves each folder as
// velk started in it would, many at once, in one process. velk-batch --help | --version.
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/system.h"
#include "platform/platform.h"

// The process around the batch: the set-up that velk's main does, the runs, the interrupt
// given back.
int main(int argc, char** argv) {
  platform::KeepStandardStreamsOpen();
  const batch::system::Streams streams = batch::system::StandardStreams();
  const std::vector<std::string> arguments = batch::system::Arguments(argc, argv);
  std::vector<const char*> words = {"velk-batch"};
  for (const std::string& argument : arguments) {
    words.push_back(argument.c_str());
  }
  std::string error;
  const auto options = batch::ParseCommandLine(static_cast<int>(words.size()), words.data(), error);
  if (!options) {
    (void)batch::system::WriteAll(streams.messages, "velk-batch: " + error + "\n" + batch::Usage);
    return batch::BadCommandLine;
  }
  if (options->help || options->version) {
    const std::string text = options->help ? batch::HelpText() : batch::VersionLine;
    return batch::system::WriteAll(streams.output, text) == 0 ? batch::AllSolved
                                                              : batch::OwnFileFailed;
  }
  // Someone who started velk-batch at a prompt without a folder learns what it waits for.
  if (options->folders.empty() && batch::system::IsTerminalInput(streams.list)) {
    (void)batch::system::WriteAll(streams.messages, batch::TerminalListNotice(*options));
  }
  // From here on a closed pipe or a file-size limit fails a write with an error, for the
  // runs and velk-batch's own output alike, and the interrupt, SIGTERM and SIGHUP set the
  // stop of every run.
  platform::TakeOverSignals();
  platform::TakeTerminationAsInterrupt();
  const int status = batch::RunBatch(*options, streams, platform::InterruptFlag());
  platform::GiveBackInterrupt();
  return status;
}
