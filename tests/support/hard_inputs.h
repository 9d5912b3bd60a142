#pragma once

#include <string>
#include <vector>

// The hardest networks for the search: all 203 vertices, about 30000 passes each, so that
// a pass-by-pass search scans the full arc matrix some 30000 times.
namespace support {

struct HardInput {
  const char* name;
  const char* shape;
  std::vector<long long> (*numbers)();
};

extern const std::vector<HardInput> hardInputs;

// The numbers as the text of a velk.in, one arc list a line.
std::string InputText(const std::vector<long long>& numbers);

} // namespace support
