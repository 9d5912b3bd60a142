#pragma once

#include <cstdint>

#include "reader/place_kept.h"
#include "solver/network.h"
#include "textio/text_file.h"

// A watch on a run of the core: what the loader read, and what each computed pass did.
// The loader and the search are templates over their watch, instantiated for two: Quiet,
// whose hooks are empty, so that velk pays nothing; and Observer, which velk-explain
// derives from. Both programs run the same code.
namespace velk {

// What the loader reads a number as.
enum class Reading : std::uint8_t { FirstCount, MiddleCount, LastCount, Capacity, ArcCount, Node };

class Observer {
public:
  Observer() = default;
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  virtual ~Observer() = default;

  // The loader brings the input file's place up to date before each NumberRead.
  static constexpr PlaceKept placeKept = PlaceKept::ForEachNumber;

  // A number was read as `what` of `vertex` (0 for the three counts), before the check that
  // follows it: value is what ReadNumber yielded; failureCode tells whether the read failed.
  virtual void NumberRead(Reading what, Vertex vertex, std::int32_t value) = 0;
  // The pass entered v; calls come in the order of entry.
  virtual void Entered(Vertex v) = 0;
  // The pass took these vertices in one step, each of which a plain search enters one by one.
  virtual void EnteredAtOnce(const VertexSet& vertices) = 0;
  // The bottleneck fell to the capacity of v. After vertices taken in one step, v is one of
  // them at which a plain search lowered it, at least the last such.
  virtual void BottleneckLowered(Vertex v) = 0;
  // A computed pass ended, before anything is booked: the run's pathFound, bottleneck and
  // route say what it found; it is booked `repeats` times in a row (0 when it failed).
  virtual void PassEnded(std::int32_t repeats) = 0;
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
