#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "solver/observer.h"
#include "solver/places.h"
#include "solver/run.h"
#include "tests/support/fake_system.h"

namespace {

using velk::Reading;

// What a watched run told its observer, each fact as an event handed it, beside how far the
// fake system had delivered the input at each read.
struct Told : velk::Observer {
  explicit Told(const fake::System& files) : system(files) {}

  struct Number {
    Reading what;
    velk::Vertex vertex;
    std::int32_t value;
    std::uint64_t end; // the offset where the read ended
    std::int16_t failure;
    bool operator==(const Number&) const = default;
  };
  struct Pass {
    bool reachedSink;
    std::int16_t bottleneck;
    std::int32_t repeats;
    std::vector<int> route;          // sink first, a backward step negative
    std::vector<std::int32_t> flows; // of vertices 1 to sink, as the pass found them
    bool operator==(const Pass&) const = default;
  };

  void NumberRead(Reading what, velk::Vertex vertex, std::int32_t value,
                  const velk::ReadEnd& end) override {
    numbers.push_back({what, vertex, value, Delivered() - end.unread, end.failure});
  }
  void NetworkLoaded(const velk::Network& network) override {
    sink = network.sink;
    for (int a = 1; a <= velk::MaxVertex; ++a) {
      for (int b = 1; b <= velk::MaxVertex; ++b) {
        if (velk::Contains(network.Link(a), b)) {
          arcs.push_back({a, b});
        }
      }
    }
  }
  void Entered(velk::Vertex /*v*/) override {}
  void EnteredAtOnce(const velk::VertexSet& /*vertices*/) override {}
  void BottleneckLowered(velk::Vertex /*v*/) override {}
  void PassEnded(const velk::PassEnd& end, const velk::Network& network) override {
    Pass pass{end.reachedSink, end.bottleneck, end.repeats, {}, {}};
    for (const velk::RouteStep& step : end.route) {
      pass.route.push_back(step.forward ? step.vertex : -step.vertex);
    }
    pass.flows.assign(network.flow + 1, network.flow + network.sink + 1);
    passes.push_back(pass);
  }
  void RunEnded(const velk::RunEnd& end) override {
    ++ends;
    status = end.status;
    place = end.location.place;
    reportLine = end.reportLine;
  }

  // The bytes that the fake system has handed over of the velk.in opened last.
  std::uint64_t Delivered() const {
    for (auto handle = system.handles.rbegin(); handle != system.handles.rend(); ++handle) {
      if (handle->name == "velk.in") {
        return handle->offset;
      }
    }
    return 0;
  }

  const fake::System& system;
  std::vector<Number> numbers;
  velk::Vertex sink = 0;
  std::vector<std::pair<int, int>> arcs;
  std::vector<Pass> passes;
  int ends = 0;
  std::uint16_t status = 0xFFFF;
  velk::Place place = 0xFFFF;
  std::string reportLine = "none";
};

class ObserverTest : public testing::Test {
protected:
  // Runs velk.in of these bytes, delivered at most readLimit bytes a read, under watch.
  void Watch(const std::string& bytes, std::size_t readLimit) {
    fake.system.files["velk.in"] = bytes;
    fake.system.readLimit = readLimit;
    velk::RunWatched(fake.run, fake.system.Platform(), told);
  }

  fake::Installed fake;
  Told told{fake.system};
};

// Every read of a network that solves, in one delivery and in many: where it ended, nothing
// failed; the network; each pass, its route, its bottleneck and the flows it found, the last
// one's the final flows; and the end.
TEST_F(ObserverTest, ARunThatSolvesTellsEveryReadPassAndFlow) {
  for (const std::size_t readLimit : {std::size_t{1} << 20, std::size_t{3}}) {
    Told watch(fake.system);
    fake.system.files["velk.in"] = "1 1 1 5\n1 2 1 3";
    fake.system.readLimit = readLimit;
    velk::RunWatched(fake.run, fake.system.Platform(), watch);
    const std::vector<Told::Number> numbers = {
        {Reading::FirstCount, 0, 1, 1, 0}, {Reading::MiddleCount, 0, 1, 3, 0},
        {Reading::LastCount, 0, 1, 5, 0},  {Reading::Capacity, 3, 5, 7, 0},
        {Reading::ArcCount, 2, 1, 9, 0},   {Reading::Node, 2, 2, 11, 0},
        {Reading::ArcCount, 3, 1, 13, 0},  {Reading::Node, 3, 3, 15, 0},
    };
    EXPECT_EQ(watch.numbers, numbers) << readLimit;
    EXPECT_EQ(watch.sink, 5);
    EXPECT_EQ(watch.arcs, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 4}, {4, 5}}));
    const std::vector<Told::Pass> passes = {
        {true, 5, 1, {5, 4, 3, 2}, {0, 0, 0, 0, 0}},
        {false, 30000, 0, {}, {0, 5, 5, 5, 5}},
    };
    EXPECT_EQ(watch.passes, passes);
    EXPECT_EQ(watch.ends, 1);
    EXPECT_EQ(watch.status, 0);
    EXPECT_EQ(watch.place, 0);
    EXPECT_EQ(watch.reportLine, "");
  }
}

// A read that fails is told as it failed, with the number it failed with, and the run's end
// as the stop left it; a run that stops before its network is loaded tells no network and
// no pass.
TEST_F(ObserverTest, AFailedReadIsToldWithItsNumber) {
  Watch("1 1 x 1", 1 << 20);
  const std::vector<Told::Number> numbers = {
      {Reading::FirstCount, 0, 1, 1, 0},
      {Reading::MiddleCount, 0, 1, 3, 0},
      {Reading::LastCount, 0, 0, 5, failure::InvalidNumber},
  };
  EXPECT_EQ(told.numbers, numbers);
  EXPECT_EQ(told.sink, 0);
  EXPECT_TRUE(told.passes.empty());
  EXPECT_EQ(told.ends, 1);
  EXPECT_EQ(told.status, failure::InvalidNumber);
  EXPECT_EQ(told.place, velk::place::ReadCounts);
  EXPECT_EQ(told.reportLine, "Runtime error 106 at 0000:0004.\r\n");
}

// A read of the file that fails is told with the failure number of the system's error.
TEST_F(ObserverTest, AFailedReadOfTheFileIsToldWithItsNumber) {
  fake.system.fault = {2, EIO}; // the first read, after the open
  Watch("1 1 1 5\n1 2 1 3", 1 << 20);
  ASSERT_FALSE(told.numbers.empty());
  EXPECT_EQ(told.numbers[0], (Told::Number{Reading::FirstCount, 0, 0, 0, failure::ReadFault}));
  EXPECT_EQ(told.status, failure::ReadFault);
}

} // namespace
