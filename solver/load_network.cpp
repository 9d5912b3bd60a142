#include <cstdint>
#include <cstring>
#include <type_traits>

#include "reader/read_numbers.h"
#include "solver/network.h"
#include "solver/observer.h"
#include "solver/places.h"
#include "solver/run.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace velk {

namespace {

// From this length on, most of an arc list's numbers repeat an arc, so that it costs less to
// enter its arcs once each, at its end, than with each number.
constexpr std::int16_t ShortestJoinedList = 2 * MaxVertex;

} // namespace

// The listed vertices as a set.
VertexSet Run::ListedSet() const {
  VertexSet targets{};
  for (int to = 0; to <= MaxVertex; ++to) {
    targets.word[to >> 6] |= std::uint64_t{listed[to]} << (to & 63);
  }
  return targets;
}

// Every number is stored by its low 16 bits.
template <typename Watch> std::int16_t Run::ReadStored(Watch& watch, Reading what, Vertex vertex) {
  const std::int32_t value = ReadNumber(*this, inputFile);
  watch.NumberRead(what, vertex, value);
  return static_cast<std::int16_t>(value);
}

void Run::RefuseUnless(bool withinTables, Place place) {
  if (!withinTables) {
    FailureStop(*this, failure::LimitExceeded, {SolverModule, place});
  }
}

// The count node numbers of the arc list of v, each entered as the arc from v.
template <typename Watch, typename Enter>
void Run::ReadArcList(Watch& watch, Vertex v, std::int16_t count, Enter enter) {
  const auto take = [this, &watch, v, enter](std::int32_t value, bool mayHaveFailed) {
    watch.NumberRead(Reading::Node, v, value);
    if (mayHaveFailed) {
      CheckFileResult(*this, place::ReadNode);
    }
    // Stored by its low 16 bits; taken without sign, a negative node lies above them all.
    const auto node = static_cast<std::uint16_t>(value);
    RefuseUnless(node <= MaxNode, place::NodeLimit);
    enter(std::size_t{node} + 1);
  };
  if constexpr (std::is_same_v<Watch, Quiet>) {
    // Values that come a group at a time lie within the tables.
    const auto takeGroup = [enter](const reading::ValueGroup& group) {
      for (std::uint32_t i = 0; i < group.count; ++i) {
        enter(std::size_t{static_cast<std::uint32_t>(group.value[i])} + 1);
      }
    };
    ReadNumbers<Watch::placeKept>(*this, inputFile, count,
                                  reading::MakeWithin<MaxNode>(take, takeGroup));
  } else {
    ReadNumbers<Watch::placeKept>(*this, inputFile, count, take);
  }
}

// A list long enough to join. Not inlined, so that its loop has the registers to itself.
template <typename Watch, typename Enter>
[[gnu::noinline]] void Run::ReadLongArcList(Watch& watch, Vertex v, std::int16_t count,
                                            Enter enter) {
  ReadArcList(watch, v, count, enter);
}

// A list that is not long enough to join: each number enters two of the three bit sets as it
// is read, adjacent[v] the list's arcs all at once at its end. Not inlined, as above.
template <typename Watch>
[[gnu::noinline]] void Run::ReadShortArcList(Watch& watch, Vertex v, std::int16_t count) {
  AddArcsFrom(
      v, [this, &watch, v, count](const ArcsFrom& arcs) { ReadArcList(watch, v, count, arcs); });
}

template <typename Watch> void Run::LoadNetwork(Watch& watch) {
  CheckStackRoom(*this, 3 * sizeof(std::int16_t), RoutineCalls, place::LoadNetwork);
  BindName(inputFile, "velk.in");
  OpenExisting(*this, inputFile);
  CheckFileResult(*this, place::OpenInput);

  firstCount = ReadStored(watch, Reading::FirstCount, 0);
  middleCount = ReadStored(watch, Reading::MiddleCount, 0);
  lastCount = ReadStored(watch, Reading::LastCount, 0);
  CheckFileResult(*this, place::ReadCounts);
  RefuseUnless(firstCount >= 0 && middleCount >= 0 && lastCount >= 0 &&
                   firstCount + middleCount + lastCount <= MaxVertex - 2,
               place::CountLimit);
  sink = static_cast<Vertex>(firstCount + middleCount + lastCount + 2);
  const Vertex firstMiddle = static_cast<Vertex>(firstCount + 2);
  const Vertex firstLast = static_cast<Vertex>(firstCount + middleCount + 2);

  for (Vertex v = 1; v <= MaxVertex; ++v) {
    capacity[v] = UnlimitedCapacity;
  }
  // The capacities, each stored by its low 16 bits, are read as one row.
  Vertex middle = firstMiddle;
  const auto takeCapacity = [this, &watch, &middle](std::int32_t value, bool mayHaveFailed) {
    watch.NumberRead(Reading::Capacity, middle, value);
    capacity[middle++] = static_cast<std::int16_t>(value);
    if (mayHaveFailed) {
      CheckFileResult(*this, place::ReadCapacity);
    }
  };
  ReadNumbers<Watch::placeKept>(*this, inputFile, middleCount, takeCapacity);

  ClearLinks();
  for (Vertex v = 2; v < firstLast; ++v) {
    const std::int16_t arcCount = ReadStored(watch, Reading::ArcCount, v);
    CheckFileResult(*this, place::ReadArcCount);
    // A long list marks its arcs in listed, then enters them into link and adjacent once.
    if (arcCount >= ShortestJoinedList) {
      std::memset(listed, 0, sizeof listed);
      ReadLongArcList(watch, v, arcCount, [this](std::size_t to) { listed[to] = 1; });
      AddArcs(v, ListedSet());
    } else {
      ReadShortArcList(watch, v, arcCount);
    }
  }
  for (Vertex v = 2; v < firstMiddle; ++v) {
    AddLink(source, v);
  }
  for (Vertex v = firstLast; v < sink; ++v) {
    AddLink(v, sink);
  }

  CloseFile(*this, inputFile);
  CheckFileResult(*this, place::CloseInput);
}

template void Run::LoadNetwork<Quiet>(Quiet& watch);
template void Run::LoadNetwork<ObserverWatch>(ObserverWatch& watch);

void Run::LoadNetwork() {
  Quiet quiet;
  LoadNetwork(quiet);
}

} // namespace velk
