#pragma once

#include <cstdint>

#include "solver/network.h"

// The search passes over the network's tables: which vertices have room, kept from pass to
// pass, and the state of one pass: whether it reached the sink, the bottleneck it books, and
// the route it books it on.
namespace velk {

// The vertices from 1 to sink whose flow is below their capacity: the only ones a pass may
// enter. Only booking a route changes it, so it holds still while a pass runs.
extern VertexSet room;

// One pass's state, set afresh by each pass.
extern bool pathFound;
extern std::int16_t bottleneck;
// The vertices the current pass may still enter: room, less those it has entered.
extern VertexSet enterable;
// The route of a pass that reached the sink, sink first: each vertex with the direction of
// the arc along which the pass entered it.
struct RouteStep {
  Vertex vertex;
  bool forward;
};
extern RouteStep route[MaxVertex];
extern std::int16_t routeLength;

// Sets every flow to 0; every vertex from 1 to sink with a positive capacity has room. What
// earlier passes learnt about the network is forgotten.
void ClearFlows();
// One search pass from the source, with fresh marks and the bottleneck at 30000: enters the
// source, then, depth first, every enterable candidate 1 to sink that an arc joins to the
// vertex being scanned, in either direction, in ascending order, until the sink is entered.
// Lowers bottleneck to the capacity of every vertex it enters.
void RunPass();
// How many passes in a row, the one just run first, would be exactly this pass.
std::int32_t RepeatsOfPass();
// Adds amount, which is positive, to the flow of each vertex the route entered along an arc,
// subtracts it from each one it entered against an arc.
void BookRoute(std::int32_t amount);
// Clears the flows and runs the passes until one fails, booking each pass as often as it
// would repeat unchanged.
void Solve();

} // namespace velk
