#pragma once

#include <random>
#include <vector>

namespace support {

// The numbers of a random velk.in within the tables: groups of 0 to 4 vertices (0 to 67
// when large), capacities mostly small, some of 0 or less, 30000 or past 32767; arc lists of
// -1 to a few nodes, some into the source and some past the sink.
std::vector<long long> RandomNetwork(std::mt19937& random, bool large);

} // namespace support
