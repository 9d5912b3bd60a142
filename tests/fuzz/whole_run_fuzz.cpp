// Arbitrary bytes as velk.in, through the whole run in this process. Whatever the bytes, the
// run ends with 0 and a result line, or with a number and its report line; every file is
// closed, and a failed run leaves an older velk.out as it was. A solved network that the
// plain search can solve quickly enough gives the plain search's flows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "reader/read_numbers.h"
#include "solver/network.h"
#include "tests/support/fake_system.h"
#include "tests/support/plain_search.h"
#include "textio/text_file.h"

namespace {

constexpr char OldResult[] = "old\r\n";

bool IsResultLine(const std::string& text) {
  if (text.size() < 3 || text.size() > 7 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
    return false;
  }
  for (std::size_t at = 0; at + 2 < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') {
      return false;
    }
  }
  return (text[0] != '0' || text.size() == 3) && std::stol(text) < 60000;
}

bool IsReportLine(const std::string& text, int status) {
  const std::string number = std::to_string(status);
  return text.size() == 33 && text.compare(0, 14, "Runtime error ") == 0 &&
         text.compare(14, 3, std::string(3 - number.size(), '0') + number) == 0 &&
         text.compare(17, 9, " at 0000:") == 0 && text.compare(30, 3, ".\r\n") == 0;
}

void Check(bool property) {
  if (!property) {
    std::abort();
  }
}

// The numbers of velk.in as the program reads them: enough for any network the text holds,
// 0 for every one past the end.
std::vector<long long> NumbersOf(velk::Run& run, std::size_t size) {
  run.failureCode = 0;
  velk::BindName(run.inputFile, "velk.in");
  velk::OpenExisting(run, run.inputFile);
  std::vector<long long> numbers;
  for (std::size_t n = 0; n < size / 2 + 4; ++n) {
    numbers.push_back(velk::ReadNumber(run, run.inputFile));
  }
  velk::CloseFile(run, run.inputFile);
  return numbers;
}

void CheckAgainstThePlainSearch(velk::Run& run, std::size_t size) {
  const plain::Result expected = plain::Solve(NumbersOf(run, size), 500'000);
  if (expected.passes < 0) {
    return; // too slow to follow pass by pass here
  }
  Check(expected.sink == run.sink);
  for (int v = 1; v <= velk::MaxVertex; ++v) {
    Check(run.flow[v] == expected.flow[static_cast<std::size_t>(v)]);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fake::Installed fake; // one run's tables, used by every input in turn
  fake.system = fake::System{};
  fake.system.files["velk.in"] = std::string(reinterpret_cast<const char*>(data), size);
  fake.system.files["velk.out"] = OldResult;
  fake.system.readLimit = 1 + size % 200; // blocks of every size
  const int status = fake::RunProgram(fake);
  const std::string result = fake.system.File("velk.out").value_or("");
  Check(fake.system.openHandles == 0 && fake.system.unknownCloses == 0);
  if (status == 0) {
    Check(fake.system.standardOutput.empty());
    Check(IsResultLine(result));
    CheckAgainstThePlainSearch(fake.run, size);
  } else {
    Check(status == 106 || status == 201);
    Check(IsReportLine(fake.system.standardOutput, status));
    Check(result == OldResult);
  }
  return 0;
}
