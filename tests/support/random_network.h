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
// The full shapes fill the tables: 201 vertices split at random among the three groups,
// capacities mixed in a proportion drawn for each network (1, small, large, 30000, some 0
// or less), arcs to any node, some into the source and some to the sink.
// - FullSparse: arc lists of 0 to 3 nodes.
// - FullDense: arc lists of 10 to 60.
// - FullMixed: each list of its own density, 0 to 40 nodes, most of them short.
// - FullDeep: arc lists of 1 to 3 nodes a few numbers from the vertex's own, so that a pass
//   goes deep and steps back often.
enum class Shape {
  Small,
  Large,
  DeadComponents,
  Tangled,
  FullSparse,
  FullDense,
  FullMixed,
  FullDeep
};
inline constexpr int ShapeCount = 8;
// The first of the full shapes; they come last.
inline constexpr Shape FirstFullShape = Shape::FullSparse;

// The numbers of a random velk.in within the tables.
std::vector<long long> RandomNetwork(std::mt19937& random, Shape shape);

} // namespace support
