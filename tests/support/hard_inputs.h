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

// Networks built against what the search remembers: a shortcut that is refused pass after
// pass, or a dead part of the network that is costly to remember.
extern const std::vector<HardInput> trapInputs;

// The numbers as the text of a velk.in, one arc list a line.
std::string InputText(const std::vector<long long>& numbers);

// A velk.in, its numbers and the text they are written in.
struct WrittenInput {
  std::vector<long long> numbers;
  std::string text;
};

// The benchmark's largest input, some 4.6 million numbers in 21 MB: 60 first, 80 middle and
// 61 last vertices, each first and middle vertex with an arc list of 32767 random nodes of
// the next group. Most texts are decimal with up to two leading zeros, one in ten is
// $ hexadecimal; blanks, tabs, CR LF and LF stand between them.
WrittenInput ManyNumbers();

} // namespace support
