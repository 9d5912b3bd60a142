#pragma once

#include <random>
#include <vector>

namespace support {

// The shapes of random networks:
// - Small: groups of 0 to 4 vertices, capacities mostly small, some of 0 or less, 30000 or
//   past 32767; arc lists of -1 to a few nodes, some into the source and some past the sink.
// - Large: the same with groups of 0 to 67.
// - DeadComponents: up to 120 middle vertices, one in four a route to the last group, the
//   others in small clusters of dead vertices (capacities mostly 1) joined to their
//   neighbours, to the first group and into the source.
// - Tangled: groups of up to 40 with arcs to any node, backwards and into the source among
//   them, so that routes step back against arcs and flows fall below 0.
enum class Shape { Small, Large, DeadComponents, Tangled };
inline constexpr int ShapeCount = 4;

// The numbers of a random velk.in within the tables.
std::vector<long long> RandomNetwork(std::mt19937& random, Shape shape);

} // namespace support
