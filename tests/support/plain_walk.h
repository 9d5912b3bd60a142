#pragma once

#include <cstdint>

#include "solver/run.h"

// The search as it stood before it remembered anything between passes: the same bit sets
// of candidates, one recursive depth-first walk per distinct pass, each pass booked as often
// as it would repeat unchanged. The search's cost is measured against it.
namespace plain {

// What a walk found: the sink's flow, the distinct passes it computed (the last, which
// failed, included) and the vertices those passes entered.
struct WalkResult {
  std::int32_t sinkFlow = 0;
  long passes = 0;
  long entered = 0;
};

// Copies the network that the run's loader has built into the walk's own tables. The walk
// checks the stack room of each of its calls on the run's frame, which stops it there.
void TakeLoadedNetwork(velk::Run& run);

// Solves the network taken last as the plain walk does, from flows of 0.
WalkResult Walk();

} // namespace plain
