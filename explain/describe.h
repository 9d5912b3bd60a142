#pragma once

#include <string>
#include <vector>

#include "explain/account.h"

// The words for what an account holds, shared by the text, JSON and DOT writers. A vertex
// is named by its node number, as velk.in names it.
namespace explain {

std::string NodeName(Vertex v); // "node 3"
// A file name as it can be shown on a terminal: each control byte (below 0x20, 0x7F, and a
// C1 control in UTF-8) and each byte that is no part of a UTF-8 character as \xHH, the way
// the Meaning line writes the bytes of a number text.
std::string ShownName(const std::string& name);
// "source", "first", "middle", "last", "sink" or "outside" (past the sink).
const char* GroupOf(const Network& network, Vertex v);
// What the loader read the number as: "the arc count of node 6".
std::string ReadingOf(const NumberRead& number);
// The bytes in double quotes, each control byte, each byte from 0x7F on, a quote and a
// backslash as \xHH: "1\x0Cx".
std::string QuotedBytes(const std::string& text);
// The number's text as it stands in the input.
std::string TextOf(const Account& account, const NumberRead& number);
// What a failure number means, for this run.
std::string MeaningOf(const Account& account);
// "0 -> 1 -> 3 <- 2": each step along (->) or against (<-) an arc, by node number.
// A route of more than `most` steps shows its first and last steps only; 0 shows all.
std::string RouteText(const std::vector<RouteStep>& route, std::size_t most = 0);
// One line for a flag.
std::string FlagText(const Account& account, const Flag& flag);
// The flag's kind as programs name it: "arc_into_source". Never changes once published.
const char* FlagCode(FlagKind kind);
// The vertices a flag is about: its vertex, and for an arc the vertex it leads to.
std::vector<Vertex> FlagVertices(const Flag& flag);

// One point of why velk's result and the textbook's differ.
struct Difference {
  const char* code;             // for programs: "gap", "over_capacity", ...; never changes
  std::vector<Vertex> vertices; // those it is about: the main one first, a step in its order
  std::string message;          // for a person, one sentence
  std::int64_t share = 0;       // how much of the gap it explains (the gap: all of it)
};
// Why velk's result and the textbook's differ, in groups of points: how much; the causes,
// the vertices past their capacity and the steps back, those that explain most of the gap
// first; where velk's answer is the smaller, why no pass went on. Empty when they agree.
std::vector<std::vector<Difference>> Differences(const Account& account);
// The same for a person: vertices past their capacity in the very same way told as one
// point ("nodes 1 (first), 3 (last) and 4 (sink), each of capacity 30000, end ..."), its
// vertices theirs, then the dead end that set the bottleneck, if one did.
std::vector<std::vector<Difference>> DifferencesTold(const Account& account);

// The vertices but the source that a pass entered and that are not on its route: every one
// it entered, for a pass that found no route.
std::vector<Vertex> DeadEnds(const Pass& pass, Vertex sink);
// Books `times` repeats of the pass on flow, as the search does: the bottleneck added to
// each vertex the route entered along an arc, taken from each it entered against one.
void Book(const Pass& pass, std::int64_t times, std::int64_t (&flow)[velk::MaxVertex + 1]);
// The row of account.passes that holds pass number n (from 1), or none.
const Pass* PassNumbered(const Account& account, std::int64_t n);
// The vertices from low to high as node numbers, runs joined: "1-4, 7".
std::string NodeList(const std::vector<Vertex>& vertices, std::size_t most);

} // namespace explain
