// velk-explain [--full] [--json | --dot] [FILE]: shows why a velk run on FILE (velk.in by
// default, - for standard input) ends as it does.
#include <cstring>
#include <iostream>
#include <string>

#include "explain/account.h"
#include "explain/report.h"

namespace {

constexpr char Usage[] = "usage: velk-explain [--full] [--json | --dot] [FILE]\n";

} // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  bool full = false;
  bool json = false;
  bool dot = false;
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
    } else if (argument == "--help" || argument == "-h") {
      std::cout << Usage;
      return 0;
    } else if ((argument.size() > 1 && argument[0] == '-') || pathGiven) {
      // A lone "-" is only one character long, so it passes this test and is taken as the path. A
      // longer argument that starts with a dash and is no known option ends here, and so does a
      // second path.
      std::cerr << Usage;
      return 2;
    } else {
      path = argument;
      pathGiven = true;
    }
  }
  if (json && dot) {
    std::cerr << Usage;
    return 2;
  }
  const explain::Account account = explain::Explain(path);
  if (json) {
    explain::WriteJson(std::cout, account);
  } else if (dot) {
    explain::WriteDot(std::cout, account);
  } else {
    explain::WriteText(std::cout, account, path, full);
  }
  // The flush comes before the test so that a failed write shows in the stream state and gives
  // status 1. The status speaks only of this output: when the velk run itself failed and the
  // account of it was written, it is still 0.
  std::cout.flush();
  return std::cout ? 0 : 1;
}
