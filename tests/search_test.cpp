#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "solver/observer.h"
#include "solver/search.h"
#include "tests/support/fake_system.h"
#include "tests/support/hard_inputs.h"
#include "tests/support/plain_search.h"
#include "tests/support/plain_walk.h"
#include "tests/support/random_network.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace {

using Vertices = std::vector<int>;

Vertices Members(const velk::VertexSet& set) {
  Vertices members;
  for (int v = 1; v <= velk::MaxVertex; ++v) {
    if (velk::Contains(set, static_cast<velk::Vertex>(v))) {
      members.push_back(v);
    }
  }
  return members;
}

// The route from the source on, a backward entry shown negative, of a route kept sink first.
Vertices Route(std::span<const velk::RouteStep> steps) {
  Vertices route{velk::source};
  for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
    route.push_back(s->forward ? s->vertex : -s->vertex);
  }
  return route;
}
Vertices Route(const velk::Run& run) { return Route(run.Route()); }

// What each computed pass showed its watch: the vertices it entered, one by one or many in
// one step, and where the bottleneck fell, in the order they came; what it found, as its end
// told.
struct Recorder : velk::Observer {
  struct Event {
    Vertices entered; // one vertex, or those taken in one step, ascending
    bool atOnce = false;
    int lowered = 0; // or the vertex at which the bottleneck fell
  };
  struct Pass {
    std::vector<Event> events;
    std::int32_t repeats = 0;
    bool pathFound = false;
    std::int16_t bottleneck = 0;
    Vertices route;
  };
  std::vector<Pass> passes{1};

  void NumberRead(velk::Reading /*what*/, velk::Vertex /*vertex*/, std::int32_t /*value*/,
                  const velk::ReadEnd& /*end*/) override {}
  void NetworkLoaded(const velk::Network& /*network*/) override {}
  void Entered(velk::Vertex v) override { passes.back().events.push_back({{v}, false, 0}); }
  void EnteredAtOnce(const velk::VertexSet& vertices) override {
    passes.back().events.push_back({Members(vertices), true, 0});
  }
  void BottleneckLowered(velk::Vertex v) override {
    passes.back().events.push_back({{}, false, v});
  }
  void PassEnded(const velk::PassEnd& end, const velk::Network& /*network*/) override {
    Pass& pass = passes.back();
    pass.repeats = end.repeats;
    pass.pathFound = end.reachedSink;
    pass.bottleneck = end.bottleneck;
    pass.route = end.reachedSink ? Route(end.route) : Vertices{};
    passes.emplace_back();
  }
  void RunEnded(const velk::RunEnd& /*end*/) override {}

  // The vertices of the pass in the order they came, those of one step ascending.
  static Vertices Entries(const Pass& pass) {
    Vertices entries;
    for (const Event& event : pass.events) {
      entries.insert(entries.end(), event.entered.begin(), event.entered.end());
    }
    return entries;
  }
};

bool IsSubsequence(const Vertices& part, const Vertices& whole) {
  std::size_t next = 0;
  for (const int v : whole) {
    next += next < part.size() && part[next] == v ? 1 : 0;
  }
  return next == part.size();
}

// Checks a computed pass against the plain search's pass: the same vertices entered in the
// same order, those of a step taken at once as a block of that order; the bottleneck falls
// at the vertices where the plain search's does, a step naming at least the last fall within
// it; the same bottleneck and route.
void ExpectSamePass(const Recorder::Pass& pass, const plain::Pass& expected,
                    const std::string& where) {
  std::size_t at = 0;   // into expected.entered
  std::size_t fall = 0; // into expected.lowered
  for (std::size_t e = 0; e < pass.events.size(); ++e) {
    const Recorder::Event& event = pass.events[e];
    ASSERT_TRUE(event.lowered == 0) << where << ": a fall before any entry";
    const std::size_t end = at + event.entered.size();
    ASSERT_LE(end, expected.entered.size()) << where;
    Vertices block(expected.entered.begin() + static_cast<long>(at),
                   expected.entered.begin() + static_cast<long>(end));
    if (event.atOnce) {
      std::sort(block.begin(), block.end());
    }
    ASSERT_EQ(event.entered, block) << where << ", entry " << at;
    // The falls within the block, and those the watch was told of right after it.
    Vertices falls;
    for (; fall < expected.lowered.size() &&
           std::find(block.begin(), block.end(), expected.lowered[fall]) != block.end();
         ++fall) {
      falls.push_back(expected.lowered[fall]);
    }
    Vertices told;
    for (; e + 1 < pass.events.size() && pass.events[e + 1].lowered != 0; ++e) {
      told.push_back(pass.events[e + 1].lowered);
    }
    if (!event.atOnce || falls.empty()) {
      ASSERT_EQ(told, falls) << where << ", entry " << at;
    } else {
      ASSERT_FALSE(told.empty()) << where << ", entry " << at;
      ASSERT_EQ(told.back(), falls.back()) << where << ", entry " << at;
      ASSERT_TRUE(IsSubsequence(told, falls)) << where << ", entry " << at;
    }
    at = end;
  }
  EXPECT_EQ(at, expected.entered.size()) << where;
  EXPECT_EQ(pass.pathFound, expected.pathFound) << where;
  EXPECT_EQ(pass.bottleneck, expected.bottleneck) << where;
  EXPECT_EQ(pass.route, expected.route) << where;
}

class SearchTest : public testing::Test {
protected:
  void Load(const std::vector<long long>& numbers) {
    fake.system.files["velk.in"] = fake::Numbers(numbers);
    velk::StartUp(run, fake.system.Platform());
    EXPECT_EQ(fake::StatusOf(fake, [&] { run.LoadNetwork(); }), -1);
    run.ClearFlows();
  }

  // Runs one pass and books it once, as a single pass does.
  void Pass() {
    run.RunPass(static_cast<velk::Observer&>(recorder));
    recorder.PassEnded(run.EndOfPass(run.PathFound() ? 1 : 0), run);
    if (run.PathFound()) {
      run.BookRoute(run.Bottleneck());
    }
  }

  // The vertices the last pass entered, in their order; those of one step ascending.
  Vertices EntryOrder() const {
    return Recorder::Entries(recorder.passes[recorder.passes.size() - 2]);
  }

  Vertices Flows(int last) const { return Vertices(run.flow + 1, run.flow + last + 1); }

  // Solves the network watched, checking every computed pass against the plain search, then
  // unwatched, as velk does; both must give the plain search's result file and final flow
  // on every vertex. False, checking nothing, when the plain search needs more than
  // lookupBudget arc lookups.
  bool ExpectAsThePlainSearch(const std::vector<long long>& numbers, const std::string& name,
                              long lookupBudget = -1) {
    std::vector<plain::Pass> expectedPasses;
    const plain::Result expected = plain::Solve(numbers, lookupBudget, &expectedPasses);
    if (expected.passes < 0) {
      return false;
    }
    Recorder watch;
    Load(numbers);
    run.Solve(static_cast<velk::Observer&>(watch));
    std::size_t plainPass = 0;
    for (std::size_t p = 0; p + 1 < watch.passes.size() && !HasFailure(); ++p) {
      if (plainPass >= expectedPasses.size()) {
        ADD_FAILURE() << name << ": more passes than the plain search";
        break;
      }
      ExpectSamePass(watch.passes[p], expectedPasses[plainPass],
                     name + ", pass " + std::to_string(plainPass + 1));
      plainPass += static_cast<std::size_t>(std::max(watch.passes[p].repeats, 1));
    }
    EXPECT_EQ(plainPass, expectedPasses.size()) << name;
    Load(numbers);
    EXPECT_EQ(fake::StatusOf(fake, [&] { run.SolveAndReport(); }), -1) << name;
    const auto sink = static_cast<std::size_t>(expected.sink);
    EXPECT_EQ(fake.system.File("velk.out"), std::to_string(expected.flow[sink]) + "\r\n") << name;
    for (int v = 1; v <= velk::MaxVertex && !HasFailure(); ++v) {
      EXPECT_EQ(run.flow[v], expected.flow[static_cast<std::size_t>(v)])
          << "vertex " << v << " of " << name;
    }
    return true;
  }

  fake::Installed fake;
  velk::Run& run = fake.run;
  Recorder recorder;
};

TEST_F(SearchTest, AChainBooksItsSmallestCapacity) {
  Load({1, 1, 1, 5, 1, 2, 1, 3});
  Pass();
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 3, 4, 5}));
  EXPECT_TRUE(run.PathFound());
  EXPECT_EQ(run.Bottleneck(), 5);
  EXPECT_EQ(Flows(5), (Vertices{0, 5, 5, 5, 5}));
  Pass(); // vertex 3 is full: vertex 2 is a dead end
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2}));
  EXPECT_FALSE(run.PathFound());
  EXPECT_EQ(Flows(5), (Vertices{0, 5, 5, 5, 5}));
}

TEST_F(SearchTest, ADeadEndLowersTheBottleneck) {
  Load({1, 2, 1, 3, 10, 2, 2, 3, 0, 1, 4});
  run.RunPass(static_cast<velk::Observer&>(recorder));
  recorder.PassEnded(run.EndOfPass(0), run);
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Route(run), (Vertices{1, 2, 4, 5, 6}));
  EXPECT_EQ(run.Bottleneck(), 3);
  EXPECT_EQ(run.RepeatsOfPass(), 4); // vertex 4 (capacity 10) fills in the fourth
  run.BookRoute(run.Bottleneck());
  EXPECT_EQ(Flows(6), (Vertices{0, 3, 0, 3, 3, 3}));
  Pass();
  Pass();
  run.RunPass(); // vertex 4 has flow 9 against 10: room, and the dead end counts again
  EXPECT_EQ(run.Bottleneck(), 3);
  EXPECT_EQ(run.RepeatsOfPass(), 1);
  run.BookRoute(run.Bottleneck());
  EXPECT_EQ(Flows(6), (Vertices{0, 12, 0, 12, 12, 12}));
  Pass();
  EXPECT_FALSE(run.PathFound());
}

TEST_F(SearchTest, ABackwardStepSubtracts) {
  Load({2, 3, 1, 300, 300, 300, 1, 3, 3, 3, 4, 5, 1, 6, 1, 6, 1, 6});
  Pass();
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 4, 3, 5, 7, 6, 8}));
  EXPECT_EQ(Route(run), (Vertices{1, 2, 4, -3, 5, 7, 8}));
  EXPECT_EQ(Flows(8), (Vertices{0, 300, -300, 300, 300, 0, 300, 300}));
  Pass();
  EXPECT_EQ(Route(run), (Vertices{1, 3, 6, 7, 8})); // vertex 3 has room at flow -300
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 3, 6, 7, 8}));
  EXPECT_EQ(Flows(8), (Vertices{0, 300, 0, 300, 300, 300, 600, 600}));
  Pass();
  EXPECT_FALSE(run.PathFound());
}

TEST_F(SearchTest, UnreachableSinkChangesNoFlow) {
  Load({1, 1, 1, 0, 1, 2, 1, 3}); // the middle vertex has capacity 0: never entered
  Pass();
  EXPECT_FALSE(run.PathFound());
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2}));
  EXPECT_EQ(run.Bottleneck(), 30000);
  EXPECT_EQ(Flows(5), (Vertices{0, 0, 0, 0, 0}));
}

TEST_F(SearchTest, OnlyCandidatesUpToTheSinkAreExamined) {
  // Vertex 2 leads to vertex 50 (past the sink) and, both ways, to vertex 3.
  Load({1, 1, 1, 31000, 2, 49, 2, 2, 1, 3});
  Pass();
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 3, 4, 5}));
  EXPECT_EQ(Route(run), (Vertices{1, 2, 3, 4, 5})); // both ways: the forward step enters
  EXPECT_EQ(run.Bottleneck(), 30000);               // a capacity above it never lowers it
}

// Networks of every shape, compared pass by pass with the plain search.
TEST_F(SearchTest, AgreesWithThePlainSearch) {
#ifdef NDEBUG
  constexpr int Networks = 2000;
#else
  constexpr int Networks = 200; // sanitized builds run the plain search far slower
#endif
  constexpr int Shapes = static_cast<int>(support::FirstFullShape);
  std::mt19937 random(20261222);
  int compared = 0;
  for (int network = 0; compared < Networks && !HasFailure(); ++network) {
    const auto shape = static_cast<support::Shape>(network % Shapes);
    const std::vector<long long> numbers = support::RandomNetwork(random, shape);
    compared += ExpectAsThePlainSearch(numbers, fake::Numbers(numbers), 4'000'000) ? 1 : 0;
  }
}

// Books a recorded route once on these flows, as the plain search books it.
void Book(std::array<std::int32_t, 204>& flow, const Vertices& route, std::int16_t amount) {
  for (std::size_t step = 1; step < route.size(); ++step) {
    const int v = route[step];
    flow[static_cast<std::size_t>(std::abs(v))] += v > 0 ? amount : -amount;
  }
}

// Networks that fill the tables, most of them solved in thousands of passes, too many for
// the plain search to run them all: each computed pass is checked against one plain pass from
// the same flows, and again at the last of its repeats.
TEST_F(SearchTest, FullNetworksAgreePassByPassWithThePlainSearch) {
#ifdef NDEBUG
  constexpr int Networks = 1000;
#else
  constexpr int Networks = 100;
#endif
  constexpr int First = static_cast<int>(support::FirstFullShape);
  std::mt19937 random(20261223);
  for (int network = 0; network < Networks && !HasFailure(); ++network) {
    const auto shape = static_cast<support::Shape>(First + network % (support::ShapeCount - First));
    const std::vector<long long> numbers = support::RandomNetwork(random, shape);
    const std::string name = "full network " + std::to_string(network);
    Recorder watch;
    Load(numbers);
    run.Solve(static_cast<velk::Observer&>(watch));
    std::array<std::int32_t, 204> flow{};
    for (std::size_t p = 0; p + 1 < watch.passes.size() && !HasFailure(); ++p) {
      const Recorder::Pass& pass = watch.passes[p];
      const std::string where = name + ", computed pass " + std::to_string(p + 1);
      ExpectSamePass(pass, plain::OnePass(numbers, flow), where);
      if (pass.repeats > 1) {
        for (int repeat = 2; repeat < pass.repeats; ++repeat) {
          Book(flow, pass.route, pass.bottleneck);
        }
        ExpectSamePass(pass, plain::OnePass(numbers, flow), where + ", its last repeat");
      }
    }
    for (int v = 1; v <= velk::MaxVertex && !HasFailure(); ++v) {
      EXPECT_EQ(run.flow[v], flow[static_cast<std::size_t>(v)]) << "vertex " << v << " of " << name;
    }
  }
}

// The hardest inputs, each built against a shortcut of the search: some 30000 passes each
// over all 203 vertices; and those built against the cost of what it remembers.
TEST_F(SearchTest, HardestInputsAgreeWithThePlainSearch) {
  for (const support::HardInput& input : support::hardInputs) {
    const std::vector<long long> numbers = input.numbers();
    ExpectAsThePlainSearch(numbers, input.name);
    EXPECT_EQ(run.sink, velk::MaxVertex) << input.name;
  }
  for (const support::HardInput& input : support::trapInputs) {
    ExpectAsThePlainSearch(input.numbers(), input.name);
  }
}

// The plain walk that the search's cost is measured against solves as the plain search
// does (where that is quick), in the passes that the search computes, entering the vertices
// that they enter.
TEST_F(SearchTest, ThePlainWalkSolvesAsThePlainSearch) {
  std::vector<std::pair<std::string, std::vector<long long>>> networks;
  for (const auto* inputs : {&support::hardInputs, &support::trapInputs}) {
    for (const support::HardInput& input : *inputs) {
      networks.emplace_back(input.name, input.numbers());
    }
  }
  std::mt19937 random(20261224);
  for (int network = 0; network < 400; ++network) {
    const auto shape = static_cast<support::Shape>(network % support::ShapeCount);
    std::vector<long long> numbers = support::RandomNetwork(random, shape);
    networks.emplace_back(fake::Numbers(numbers), std::move(numbers));
  }
  for (const auto& [name, numbers] : networks) {
    const plain::Result expected = plain::Solve(numbers, 4'000'000);
    Recorder watch;
    Load(numbers);
    plain::TakeLoadedNetwork(run);
    run.Solve(static_cast<velk::Observer&>(watch));
    plain::WalkResult walk;
    EXPECT_FALSE(velk::RunUntilStopped(run, [&] { walk = plain::Walk(); })) << name;
    if (expected.passes >= 0) {
      ASSERT_EQ(walk.sinkFlow, expected.flow[static_cast<std::size_t>(expected.sink)]) << name;
    }
    ASSERT_EQ(walk.sinkFlow, run.flow[run.sink]) << name;
    ASSERT_EQ(walk.passes, static_cast<long>(watch.passes.size() - 1)) << name;
    long entered = 0;
    for (const Recorder::Pass& pass : watch.passes) {
      entered += static_cast<long>(Recorder::Entries(pass).size());
    }
    ASSERT_EQ(walk.entered, entered) << name;
  }
}

} // namespace
