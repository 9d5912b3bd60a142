#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "solver/run.h"

// An in-memory stand-in for the system calls beneath the platform layer: files by name,
// standard output captured, and any one call made to fail.
namespace fake {

enum class Call { Open, Read, Write, Close };

struct Fault {
  int callNumber = 0;      // the n-th call of any kind (from 1) fails; 0: none does
  int error = 0;           // errno of the failure
  bool shortWrite = false; // instead: the write succeeds with one byte less
  bool interrupt = false;  // the stop request arrives with the failure (give EINTR), or
                           // with error 0 during a call that succeeds
};

struct Handle {
  std::string name;
  std::size_t offset = 0;
  bool open = false;
};

struct System {
  std::map<std::string, std::string> files;
  std::string standardOutput;
  std::vector<Call> calls;
  // Bytes a single read delivers at most; the program asks for its block size.
  std::size_t readLimit = 1 << 20;
  Fault fault;
  int closeError = 0; // every close fails with this errno, releasing the handle all the same
  // Like a terminal: the first read that starts at this offset returns 0, the next ones go
  // on with the data. -1: never.
  long pauseAt = -1;
  int openHandles = 0;
  int unknownCloses = 0; // closes of a handle that is not open
  bool faultFired = false;
  int stop = 0; // the run's stop request, as the user's interrupt sets it
  std::vector<Handle> handles;

  std::optional<std::string> File(const std::string& name) const;
  // The platform's view of this system.
  platform::System Platform();
};

// A fresh fake system and a run started up on it.
class Installed {
public:
  Installed();
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;
  System system;
  std::unique_ptr<velk::Run> owned;
  velk::Run& run;
};

// As velk's main ends a run that stopped: the report line, if any, to standard output.
void EndAsTheProgram(Installed& fake);

// Runs the whole program on the fake as velk's main does; returns its exit status.
int RunProgram(Installed& fake);

// Runs body on the fake's run; the exit status when it stopped (the report line written as
// velk's main writes it), -1 when it returned.
template <typename Body> int StatusOf(Installed& fake, Body body) {
  if (!velk::RunUntilStopped(fake.run, body)) {
    return -1;
  }
  EndAsTheProgram(fake);
  return fake.run.ExitStatus() & 0xFF;
}

// A velk.in of these numbers, separated by blanks.
std::string Numbers(const std::vector<long long>& numbers);

} // namespace fake
