// velk-explain [--full] [--json | --dot | --html] [--pass N] [FILE]: shows why a velk run on FILE
// (velk.in by default, - for standard input) ends as it does.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "explain/account.h"
#include "explain/describe.h"
#include "explain/report.h"

namespace {

constexpr char Usage[] =
    "usage: velk-explain [--full] [--json | --dot | --html] [--pass N] [FILE]\n";

} // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  bool full = false;
  bool json = false;
  bool dot = false;
  bool html = false;
  std::int64_t pass = 0; // the pass a picture shows; 0 for its own choice
  std::string path = "velk.in";
  bool pathGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--full") {
      full = true;
    } else if (argument == "--json") {
      json = true;
    } else if (argument == "--dot") {
      dot = true;
    } else if (argument == "--html") {
      html = true;
    } else if (argument == "--pass" && i + 1 < argc) {
      char* end = nullptr;
      pass = std::strtoll(argv[++i], &end, 10);
      if (*end != '\0' || pass < 1) {
        std::cerr << Usage;
        return 2;
      }
    } else if (argument == "--help" || argument == "-h") {
      std::cout << Usage;
      return 0;
    } else if ((argument.size() > 1 && argument[0] == '-') || pathGiven) {
      std::cerr << Usage;
      return 2;
    } else {
      path = argument;
      pathGiven = true;
    }
  }
  if (int{json} + int{dot} + int{html} > 1 || (pass != 0 && !dot && !html)) {
    std::cerr << Usage;
    return 2;
  }
  // The process's set-up, as velk's: no run's file on a standard stream, the interrupt
  // taken as the run's stop, the signals of file operations as failures.
  platform::KeepStandardStreamsOpen();
  platform::TakeOverSignals();
  const explain::Account account = explain::Explain(path);
  platform::GiveBackInterrupt();
  if (pass != 0 && explain::PassNumbered(account, pass) == nullptr) {
    std::cerr << "velk-explain: " << path << ": no pass " << pass << ": the run made "
              << account.passCount << "\n";
    return 2;
  }
  if (json) {
    explain::WriteJson(std::cout, account);
  } else if (dot) {
    explain::WriteDot(std::cout, account, pass);
  } else if (html) {
    explain::WriteHtml(std::cout, account, path, pass);
  } else {
    explain::WriteText(std::cout, account, path, full);
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
