#pragma once

#include <ostream>
#include <string>

#include "explain/account.h"

namespace explain {

// Lists longer than this are folded unless the whole account is asked for.
inline constexpr std::size_t FoldedLength = 12;

// The account for a person: a summary first, then the input, the flags, the passes and the
// flows; full shows every list unfolded.
void WriteText(std::ostream& out, const Account& account, const std::string& path, bool full);
// The same account as one JSON object.
void WriteJson(std::ostream& out, const Account& account);
// The network as a Graphviz graph: groups as ranks, capacity and final flow on each vertex,
// full vertices marked, the last route highlighted.
void WriteDot(std::ostream& out, const Account& account);

} // namespace explain
