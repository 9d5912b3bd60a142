#pragma once

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

// An in-memory stand-in for the system calls beneath the platform layer: files by name,
// standard output captured, the process end turned into an exception, and any one call
// made to fail.
namespace fake {

struct ProcessEnd {
  int status;
};

enum class Call { Open, Read, Write, Close };

struct Fault {
  int callNumber = 0;      // the n-th call of any kind (from 1) fails; 0: none does
  int error = 0;           // errno of the failure
  bool shortWrite = false; // instead: the write succeeds with one byte less
  bool interrupt = false;  // the user's interrupt arrives with the failure (give EINTR), or
                           // with error 0 during a call that succeeds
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

  std::optional<std::string> File(const std::string& name) const;
};

// Installs a fresh fake system for the life of this object and puts the real one back after.
class Installed {
public:
  Installed();
  ~Installed();
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;
  System system;
};

// Runs the whole program in this process on the installed fake; returns its exit status.
int RunProgram();

// A velk.in of these numbers, separated by blanks.
std::string Numbers(const std::vector<long long>& numbers);

} // namespace fake
