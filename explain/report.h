#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "explain/account.h"

namespace explain {

// Lists longer than this are folded unless the whole account is asked for.
inline constexpr std::size_t FoldedLength = 12;

// The account for a person, under a header line that names the file: a summary first, then
// the input, the flags, the passes and the flows, in lines of at most width columns; full
// shows every list unfolded.
void WriteText(std::ostream& out, const Account& account, const std::string& name, bool full,
               std::size_t width = 80);
// The same account as one JSON object, for programs; the man page lists its members.
// withFlags false leaves the flags out (the page lists them in its own words).
void WriteJson(std::ostream& out, const Account& account, bool withFlags = true);
// Raised whenever a member of the JSON changes its meaning or goes; new members leave it.
inline constexpr int JsonSchemaVersion = 1;

// The network as a Graphviz graph: groups as ranks, each vertex with its capacity and its
// flow after the pass drawn (full and over-full marked); that pass's route (a step against
// an arc dashed, its arrow in the step's direction), its dead ends and the vertex that set
// its bottleneck; a caption. pass: the pass number to draw, from 1; 0 for the last pass
// that reached the sink (the last pass when none did).
void WriteDot(std::ostream& out, const Account& account, std::int64_t pass = 0);
// One self-contained page: the summary, why the result differs from the textbook's, the
// input around a failure, the network drawn in its groups with a stepper over the passes,
// the final state and the pass table; the account as --json writes it, from which the page's
// script (page.js) draws the network. pass: the pass it opens at, from 1; 0 for the first.
void WriteHtml(std::ostream& out, const Account& account, const std::string& path,
               std::int64_t pass = 0);

} // namespace explain
