#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "explain/core.h"
#include "explain/input_trace.h"

// What velk-explain learns from one watched run of the core: what it read and where, the
// network it gave, what a careful reader would want pointed out, each computed pass, and how the
// run ended. Vertices are vertex numbers here (node number + 1), as in the core.
namespace explain {

using velk::Reading;
using velk::Vertex;

// One number of the input as the loader read it.
struct NumberRead {
  std::int64_t ordinal = 0; // from 1, in reading order
  std::uint64_t offset = 0; // of its text, the separators before it skipped
  std::uint64_t length = 0; // of its text; 0 where no number was left
  std::uint64_t line = 1;   // of its text, from 1; a line ends at LF, CR LF or CR
  std::uint64_t column = 1; // from 1, in bytes
  std::array<char, velk::MaxNumberLength> text{}; // its first `length` bytes
  // The byte behind the text (at offset when the length is 0: a 0x1A there ended the
  // input), or -1 where it had not been read.
  int next = -1;
  Reading what = Reading::FirstCount;
  Vertex vertex = 0;      // whose capacity, arc count or arc list; 0 for the three counts
  std::int32_t arc = 0;   // for a node number: its place in the arc list, from 1
  std::int32_t value = 0; // as ReadNumber yielded it
};

enum class FlagKind : std::uint8_t {
  Stored16,         // a number changed by its 16-bit storage
  ReadPastEnd,      // numbers read as 0 because the input had ended
  NegativeArcCount, // an arc count below 0: no node numbers follow
  ArcIntoSource,    // node number 0 in an arc list
  SelfArc,          // a vertex lists itself
  RepeatedArc,      // a node number listed again: one arc
  ArcBackward,      // an arc to the vertex's own group or a lower one
  ArcPastSink,      // stored, never examined by the search
  CapacityNotPositive,
  CapacityAboveUnlimited,
  Unreachable, // no search can enter it
};

struct Flag {
  FlagKind kind;
  Vertex vertex = 0;      // the vertex it is about
  Vertex target = 0;      // for an arc: where it leads
  std::int64_t count = 0; // how often: numbers read past the end, node numbers listed again
  std::optional<NumberRead> number; // the (first) number it stems from, where one does
};

struct RouteStep {
  Vertex vertex;
  bool forward; // entered along the arc from the previous vertex, else against an arc
  bool operator==(const RouteStep&) const = default;
};

// A computed pass and the passes that repeat it unchanged.
struct Pass {
  std::int64_t first = 0; // pass number, from 1
  std::int64_t count = 1; // passes in a row that are exactly this one
  bool reachedSink = false;
  std::vector<RouteStep> route; // source first, then each vertex the route entered
  std::int16_t bottleneck = velk::UnlimitedCapacity;
  Vertex setBy = 0;           // the vertex whose capacity it is; 0 when none was lower
  velk::VertexSet entered{};  // every vertex the pass entered
  std::vector<Vertex> filled; // route vertices that the last repeat fills
};

struct Failure {
  int number = 0;
  velk::Place place = 0;
  std::string report; // the report line, as velk prints it
  // The number that failed, or for a limit the number beyond it; none for a failure of
  // the file itself.
  std::optional<NumberRead> at;
  std::uint64_t line = 0;   // of at, from 1
  std::uint64_t column = 0; // of at, from 1, in bytes
  // The read of at failed: it has no text, and the input did not end.
  bool readFailed = false;
  Excerpt around; // the bytes around at, as far as they were read
};

// The network as loaded: the core's tables, copied once the loader has returned.
struct Network {
  std::int16_t firstCount = 0;
  std::int16_t middleCount = 0;
  std::int16_t lastCount = 0;
  Vertex sink = 0;
  std::int16_t capacity[velk::MaxVertex + 1] = {};
  velk::VertexSet link[velk::MaxVertex + 1] = {};
  std::int64_t arcsRead[velk::MaxVertex + 1] = {}; // node numbers read for each vertex
};

// Numbers changed by their 16-bit storage beyond these are counted, not kept.
inline constexpr std::size_t KeptChanges = 1000;

struct Account {
  std::uint64_t bytesRead = 0;
  std::int64_t numbersRead = 0;
  std::int64_t changedCount = 0;       // numbers changed by their 16-bit storage
  std::optional<NumberRead> counts[3]; // N, M, K as read
  std::optional<Network> network;      // once loaded
  std::vector<Flag> flags;
  std::vector<Pass> passes;
  std::int64_t passCount = 0;
  std::int32_t flow[velk::MaxVertex + 1] = {}; // the final flows
  int exitStatus = 0;
  std::string reportLine;             // what velk prints on standard output
  std::optional<std::int32_t> result; // flow[sink], what velk writes to velk.out
  std::optional<Failure> failure;
  std::optional<std::int64_t> textbookMaxFlow;
};

// The system a watched run reads its input through, unless told otherwise: the files of
// the current folder, stopped by the user's interrupt once the process has taken it over.
platform::System FilesOfThisProcess();

// Runs the core on the file at path ("-": standard input) under watch; never writes
// velk.out.
Account Explain(const std::string& path, const platform::System& beneath = FilesOfThisProcess());

} // namespace explain
