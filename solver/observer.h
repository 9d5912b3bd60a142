#pragma once

#include <cstdint>
#include <span>

#include "reader/place_kept.h"
#include "solver/network.h"
#include "solver/search.h"
#include "textio/text_file.h"

// A watch on a run of the core: what the loader read, the network it built, what each
// computed pass did and how the run ended. The loader and the search are templates over
// their watch, instantiated for two: Quiet, whose hooks are empty, so that velk pays
// nothing; and ObserverWatch (solver/run.h), which hands each event to an Observer, the
// class that velk-explain derives from, with all that the observer learns of the run. Both
// programs run the same code.
namespace velk {

// What the loader reads a number as.
enum class Reading : std::uint8_t { FirstCount, MiddleCount, LastCount, Capacity, ArcCount, Node };

// Where a read of a number ended in the input file.
struct ReadEnd {
  // The bytes that the file has delivered behind the place where the read ended: it ended
  // that many bytes before the end of all that the system has handed over so far.
  std::uint32_t unread;
  // The failure pending once the read is done, 0 for none: failure::InvalidNumber for a text
  // that is no number, else that of a read of the file.
  std::int16_t failure;
};

// A computed pass as it ended, before anything is booked.
struct PassEnd {
  bool reachedSink;
  // The smallest capacity that the pass entered, UnlimitedCapacity where none was lower: what
  // each of its repeats books.
  std::int16_t bottleneck;
  // How many passes in a row, this one first, are exactly this pass: it is booked as often.
  // 0 for a pass that did not reach the sink, the last of the run.
  std::int32_t repeats;
  // The route of a pass that reached the sink, the sink first and the vertex that the route
  // entered from the source last; empty for a pass that did not.
  std::span<const RouteStep> route;
};

// How a run ended (Frame says what each means).
struct RunEnd {
  std::uint16_t status;
  FailureLocation location;
  const char* reportLine; // empty where there is no location
};

class Observer {
public:
  Observer() = default;
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  virtual ~Observer() = default;

  // A number was read as `what` of `vertex` (0 for the three counts), before the check that
  // follows it: value is what ReadNumber yielded, end where the read ended and whether it
  // failed.
  virtual void NumberRead(Reading what, Vertex vertex, std::int32_t value, const ReadEnd& end) = 0;
  // The loader returned: the network as it built it, every flow still to be cleared.
  virtual void NetworkLoaded(const Network& network) = 0;
  // The pass entered v; calls come in the order of entry.
  virtual void Entered(Vertex v) = 0;
  // The pass took these vertices in one step, each of which a plain search enters one by one.
  virtual void EnteredAtOnce(const VertexSet& vertices) = 0;
  // The bottleneck fell to the capacity of v. After vertices taken in one step, v is one of
  // them at which a plain search lowered it, at least the last such.
  virtual void BottleneckLowered(Vertex v) = 0;
  // A computed pass ended, before anything is booked. network holds the capacities and the
  // flows as the pass found them: a vertex that the route enters along an arc fills once its
  // flow and repeats times the bottleneck reach its capacity. After the last pass of a run
  // that solves, they are its final flows.
  virtual void PassEnded(const PassEnd& pass, const Network& network) = 0;
  // The run that the observer watched from its start (RunWatched) is over.
  virtual void RunEnded(const RunEnd& end) = 0;
};

struct Quiet {
  static constexpr PlaceKept placeKept = PlaceKept::AtReturn;
  void NumberRead(Reading /*what*/, Vertex /*vertex*/, std::int32_t /*value*/) {}
  void Entered(Vertex /*v*/) {}
  void EnteredAtOnce(const VertexSet& /*vertices*/) {}
  void BottleneckLowered(Vertex /*v*/) {}
  void PassEnded(std::int32_t /*repeats*/) {}
};

} // namespace velk
