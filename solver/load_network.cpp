#include <cstdint>

#include "solver/network.h"
#include "solver/places.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace velk {

namespace {

constexpr std::int16_t MaxNode = MaxVertex - 1;

// Every number is stored by its low 16 bits.
std::int16_t ReadStored() { return static_cast<std::int16_t>(ReadNumber(inputFile)); }

void RefuseUnless(bool withinTables, Place place) {
  if (!withinTables) {
    FailureStop(failure::LimitExceeded, {SolverModule, place});
  }
}

} // namespace

void LoadNetwork() {
  CheckStackRoom(3 * sizeof(std::int16_t), RoutineCalls, place::LoadNetwork);
  BindName(inputFile, "velk.in");
  OpenExisting(inputFile);
  CheckFileResult(place::OpenInput);

  firstCount = ReadStored();
  middleCount = ReadStored();
  lastCount = ReadStored();
  CheckFileResult(place::ReadCounts);
  RefuseUnless(firstCount >= 0 && middleCount >= 0 && lastCount >= 0 &&
                   firstCount + middleCount + lastCount <= MaxVertex - 2,
               place::CountLimit);
  sink = static_cast<Vertex>(firstCount + middleCount + lastCount + 2);
  const Vertex firstMiddle = static_cast<Vertex>(firstCount + 2);
  const Vertex firstLast = static_cast<Vertex>(firstCount + middleCount + 2);

  for (Vertex v = 1; v <= MaxVertex; ++v) {
    capacity[v] = UnlimitedCapacity;
  }
  for (Vertex v = firstMiddle; v < firstLast; ++v) {
    capacity[v] = ReadStored();
    CheckFileResult(place::ReadCapacity);
  }

  for (Vertex v = 0; v <= MaxVertex; ++v) {
    link[v] = VertexSet{};
    adjacent[v] = VertexSet{};
  }
  for (Vertex v = 2; v < firstLast; ++v) {
    const std::int16_t arcCount = ReadStored();
    CheckFileResult(place::ReadArcCount);
    for (std::int16_t arc = 0; arc < arcCount; ++arc) {
      const std::int16_t node = ReadStored();
      CheckFileResult(place::ReadNode);
      RefuseUnless(node >= 0 && node <= MaxNode, place::NodeLimit);
      AddLink(v, static_cast<Vertex>(node + 1));
    }
  }
  for (Vertex v = 2; v < firstMiddle; ++v) {
    AddLink(source, v);
  }
  for (Vertex v = firstLast; v < sink; ++v) {
    AddLink(v, sink);
  }

  CloseFile(inputFile);
  CheckFileResult(place::CloseInput);
}

} // namespace velk
