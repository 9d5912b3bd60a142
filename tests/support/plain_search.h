#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The solver written plainly from its rules: loading into a byte matrix of arcs, and
// search passes one at a time, each scanning every candidate in both directions. Slow, and
// obviously right; the program's own search is checked against it.
namespace plain {

// What one pass did, as a plain search does it: the vertices in their order of entry, those
// at which the bottleneck fell, and the route (source first, a backward entry negative).
struct Pass {
  std::vector<int> entered;
  std::vector<int> lowered;
  std::vector<int> route;
  std::int16_t bottleneck = 0;
  bool pathFound = false;
};

struct Result {
  std::array<std::int32_t, 204> flow{}; // by vertex number
  std::int16_t sink = 0;
  long passes = 0;
  long lookups = 0;
};

// Solves the network of these numbers of "velk.in". Gives up once the passes have made
// more than lookupBudget arc lookups, with passes = -1. With a list of passes, records each
// pass in it.
Result Solve(const std::vector<long long>& numbers, long lookupBudget = -1,
             std::vector<Pass>* passes = nullptr);

// One pass on the network of these numbers from these flows (by vertex number), with fresh
// marks: what it did, the flows after it booked its route once.
Pass OnePass(const std::vector<long long>& numbers, std::array<std::int32_t, 204>& flow);

} // namespace plain
