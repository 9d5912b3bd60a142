#pragma once

#include <string>
#include <vector>

#include "explain/account.h"

// The words for what an account holds, shared by the text, JSON and DOT writers. A vertex
// is named by its node number, as velk.in names it.
namespace explain {

std::string NodeName(Vertex v); // "node 3"
// "source", "first", "middle", "last", "sink" or "outside" (past the sink).
const char* GroupOf(const Network& network, Vertex v);
// What the loader read the number as: "the arc count of node 6".
std::string ReadingOf(const NumberRead& number);
// The number's text as it stands in the input.
std::string TextOf(const Account& account, const NumberRead& number);
// What a failure number means, for this run.
std::string MeaningOf(const Account& account);
// "0 -> 1 -> 3 <- 2": each step along (->) or against (<-) an arc, by node number.
// A route of more than `most` steps shows its first and last steps only; 0 shows all.
std::string RouteText(const std::vector<RouteStep>& route, std::size_t most = 0);
// One line for a flag.
std::string FlagText(const Account& account, const Flag& flag);
// Why velk's result and the textbook's differ, in groups of points: how much, the vertices
// past their capacity, the backward steps, anything else. Empty when they agree.
std::vector<std::vector<std::string>> Differences(const Account& account);
// The vertices from low to high as node numbers, runs joined: "1-4, 7".
std::string NodeList(const std::vector<Vertex>& vertices, std::size_t most);

} // namespace explain
