#pragma once

#include <cstdint>

#include "explain/account.h"

namespace explain {

// The maximum flow of the loaded network as a textbook computes it: each vertex but the
// source split into an entry and an exit joined by its capacity (none below 0), every arc
// of the search's range unlimited, from the source to the sink's exit.
std::int64_t TextbookMaxFlow(const Network& network);

} // namespace explain
