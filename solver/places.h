#pragma once

#include "textio/failure_stop.h"

// Every check of the solver has its own place, printed in the report line of the run it
// stops. The values are fixed, distinct and nonzero.
namespace velk::place {

inline constexpr Place Entry = 0x0001;          // stack room of the program entry
inline constexpr Place LoadNetwork = 0x0002;    // stack room of LoadNetwork
inline constexpr Place OpenInput = 0x0003;      // opening "velk.in"
inline constexpr Place ReadCounts = 0x0004;     // reading N, M and K
inline constexpr Place CountLimit = 0x0005;     // N, M, K negative, or N+M+K above 201
inline constexpr Place ReadCapacity = 0x0006;   // reading a middle capacity
inline constexpr Place ReadArcCount = 0x0007;   // reading the length of an arc list
inline constexpr Place ReadNode = 0x0008;       // reading a node number of an arc list
inline constexpr Place NodeLimit = 0x0009;      // a node number outside 0 to 202
inline constexpr Place CloseInput = 0x000A;     // closing "velk.in"
inline constexpr Place SolveAndReport = 0x000B; // stack room of SolveAndReport
inline constexpr Place Augment = 0x000C;        // stack room of each search call
inline constexpr Place CreateOutput = 0x000D;   // creating "velk.out"
inline constexpr Place WriteResult = 0x000E;    // writing the sink's flow and the line end
inline constexpr Place CloseOutput = 0x000F;    // closing "velk.out"
inline constexpr Place EnterFolder = 0x0010;    // opening the folder of a run in a named folder

} // namespace velk::place
