#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "solver/network.h"
#include "solver/observer.h"
#include "solver/search.h"
#include "textio/failure_stop.h"
#include "textio/systems.h"
#include "textio/text_file.h"

// One run of the solver: its text files and its end (the frame), the network it loads and
// the search's state. Everything a run changes is here, so that runs follow one another on
// one object and go on at once on several; nothing of a run lives at namespace scope, and
// nothing is allocated while it runs. The parts are bases, so that each routine reads the
// tables it works on by their own names; each part keeps its own invariants, as the network
// keeps its two tables of arcs paired. The search's state is a private base: only the
// search's routines (solver/search.cpp) change it, and everyone else reads what a pass
// found through the accessors below.
namespace velk {

class Run : public Frame, public Network, private SearchState {
public:
  // Reads "velk.in" into the tables. Input the tables cannot hold is refused with
  // failure::LimitExceeded before anything is stored outside them. The loader, a search pass
  // and the passes of a run are templates over their watch (solver/observer.h): each runs
  // unwatched, or under an observer, which learns of what it does as it goes.
  void LoadNetwork();
  // Tells the observer of the network as well, once it is loaded.
  void LoadNetwork(Observer& observer);

  // Sets every flow to 0; every vertex from 1 to sink with a positive capacity has room.
  // What earlier passes learnt about the network is forgotten.
  void ClearFlows();
  // One search pass from the source, with fresh marks and the bottleneck at 30000: enters
  // the source, then, depth first, every enterable candidate 1 to sink that an arc joins to
  // the vertex being scanned, in either direction, in ascending order, until the sink is
  // entered. Lowers bottleneck to the capacity of every vertex it enters.
  void RunPass();
  void RunPass(Observer& observer);
  // How many passes in a row, the one just run first, would be exactly this pass.
  std::int32_t RepeatsOfPass();
  // Adds amount, which is positive, to the flow of each vertex the route entered along an
  // arc, subtracts it from each one it entered against an arc.
  void BookRoute(std::int32_t amount);
  // Clears the flows and runs the passes until one fails, booking each pass as often as it
  // would repeat unchanged.
  void Solve();
  void Solve(Observer& observer);
  // The pass just run: whether it reached the sink, the bottleneck it lowered to and, when it
  // reached the sink, its route, sink first.
  bool PathFound() const { return pathFound; }
  std::int16_t Bottleneck() const { return bottleneck; }
  std::span<const RouteStep> Route() const {
    return {route, static_cast<std::size_t>(routeLength)};
  }
  // The pass just run as an observer is told of it, to be booked `repeats` times.
  PassEnd EndOfPass(std::int32_t repeats) const {
    return {pathFound, bottleneck, repeats, Route()};
  }

  // Solves, then writes the result.
  void SolveAndReport();
  // Writes the sink's flow to "velk.out": only now is the file created.
  void WriteResult();

private:
  template <typename Watch> void LoadNetwork(Watch& watch);
  template <typename Watch> void RunPass(Watch& watch);
  template <typename Watch> void Solve(Watch& watch);

  // The loader's.
  template <typename Watch> std::int16_t ReadStored(Watch& watch, Reading what, Vertex vertex);
  void RefuseUnless(bool withinTables, Place place);
  template <typename Watch, typename Enter>
  void ReadArcList(Watch& watch, Vertex v, std::int16_t count, Enter enter);
  template <typename Watch, typename Enter>
  void ReadLongArcList(Watch& watch, Vertex v, std::int16_t count, Enter enter);
  template <typename Watch> void ReadShortArcList(Watch& watch, Vertex v, std::int16_t count);
  VertexSet ListedSet() const;

  // The search's (solver/search.cpp).
  void UpdateRoom(Vertex v);
  template <typename Watch> void LowerTo(Watch& watch, std::int16_t least, Vertex at);
  void Log(Vertex v, walk::Taken taken, int end = 0);
  VertexSet TakenFrom(int first, int end) const;
  Vertex SetterBefore(int end, std::int16_t least) const;
  int Remember(const walk::Closed& done);
  template <typename Watch> void Mark(Watch& watch, Vertex v);
  walk::Leaves& LeavesOf(Vertex parent);
  void RememberLeaf(walk::Leaves& found, Vertex leaf);
  int NextCandidate(const walk::Level& at) const;
  bool KnownLeaf(Vertex v, int c) const;
  template <typename Watch> bool TakeLeaves(Watch& watch, Vertex v, int c);
  template <typename Watch> bool TakeDead(Watch& watch, Vertex c);
  void Defer(const walk::Level& closed);
  void Push(walk::Level& at, Vertex v);
  bool FoundAgain(Vertex v, walk::Known what);
  void RememberPendingFrom(int first, const walk::Level* from);
  void Pop(walk::Level& done);
  void RememberBeforeWriting(const walk::Level* from);
  template <typename Watch> void Augment(Watch& watch, walk::Level* at);
  void KeepRoute(const walk::Level* top);
  std::uint16_t ResumeDepth() const;
  VertexSet TakenBefore(int first);

  // The vertices that the long list being read leads to, 1 each, else 0: a byte is set with
  // one store, where a bit of link would be read, changed and written back.
  std::uint8_t listed[MaxVertex + 1];
};

// The watch that the loader and the search are instantiated with for an observer: it takes
// each event where the core calls it and hands the observer what the observer needs of the
// run, so that an observer reads nothing of the run itself.
class ObserverWatch {
public:
  // The loader brings the input file's place up to date before each NumberRead.
  static constexpr PlaceKept placeKept = PlaceKept::ForEachNumber;

  ObserverWatch(Observer& told, const Run& watched) : observer(told), run(watched) {}

  void NumberRead(Reading what, Vertex vertex, std::int32_t value) {
    const TextFile& file = run.inputFile;
    observer.NumberRead(what, vertex, value, {file.fillCount - file.position, run.failureCode});
  }
  void Entered(Vertex v) { observer.Entered(v); }
  void EnteredAtOnce(const VertexSet& vertices) { observer.EnteredAtOnce(vertices); }
  void BottleneckLowered(Vertex v) { observer.BottleneckLowered(v); }
  void PassEnded(std::int32_t repeats) { observer.PassEnded(run.EndOfPass(repeats), run); }

private:
  Observer& observer;
  const Run& run;
};

extern template void Run::LoadNetwork<Quiet>(Quiet& watch);
extern template void Run::LoadNetwork<ObserverWatch>(ObserverWatch& watch);
extern template void Run::RunPass<Quiet>(Quiet& watch);
extern template void Run::RunPass<ObserverWatch>(ObserverWatch& watch);
extern template void Run::Solve<Quiet>(Quiet& watch);
extern template void Run::Solve<ObserverWatch>(ObserverWatch& watch);

// The run velk makes, on the given system: start-up, loading, solving and writing
// "velk.out", until the end or the stop. The run's frame says how it ended.
void RunProgram(Run& run, const System& system);
// The same run in the folder at path (any length), its files taken by their own names
// inside it: a folder that cannot be entered stops the run first.
void RunProgramInFolder(Run& run, const System& system, const char* path);
// The run without "velk.out": the result stays in the sink's flow.
void RunSolve(Run& run, const System& system);
// The run that velk-explain watches: start-up, loading and solving under the observer,
// without "velk.out" and without the checks of the stack room that velk makes around them.
// The observer learns of all the run does and, once it is over, how it ended.
void RunWatched(Run& run, const System& system, Observer& observer);

} // namespace velk
