#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "solver/network.h"
#include "tests/support/fake_system.h"
#include "tests/support/hard_inputs.h"
#include "tests/support/plain_search.h"
#include "tests/support/random_network.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace {

using Vertices = std::vector<int>;

class SearchTest : public testing::Test {
protected:
  void Load(const std::vector<long long>& numbers) {
    fake.system.files["velk.in"] = fake::Numbers(numbers);
    velk::StartUp();
    velk::LoadNetwork();
    velk::ClearFlows();
  }

  // Runs one pass and books it once, as a single pass does.
  void Pass() {
    velk::RunPass();
    if (velk::pathFound) {
      velk::BookRoute(velk::bottleneck);
    }
  }

  static Vertices EntryOrder() {
    return Vertices(velk::entryOrder, velk::entryOrder + velk::entryCount);
  }

  // The route from the source on, a backward entry shown negative.
  static Vertices Route() {
    Vertices route{velk::source};
    for (int step = velk::routeLength - 1; step >= 0; --step) {
      const velk::RouteStep& s = velk::route[step];
      route.push_back(s.forward ? s.vertex : -s.vertex);
    }
    return route;
  }

  static Vertices Flows(int last) { return Vertices(velk::flow + 1, velk::flow + last + 1); }

  fake::Installed fake;
};

TEST_F(SearchTest, AChainBooksItsSmallestCapacity) {
  Load({1, 1, 1, 5, 1, 2, 1, 3});
  Pass();
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 3, 4, 5}));
  EXPECT_TRUE(velk::pathFound);
  EXPECT_EQ(velk::bottleneck, 5);
  EXPECT_EQ(Flows(5), (Vertices{0, 5, 5, 5, 5}));
  Pass(); // vertex 3 is full: vertex 2 is a dead end
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2}));
  EXPECT_FALSE(velk::pathFound);
  EXPECT_EQ(Flows(5), (Vertices{0, 5, 5, 5, 5}));
}

TEST_F(SearchTest, ADeadEndLowersTheBottleneck) {
  Load({1, 2, 1, 3, 10, 2, 2, 3, 0, 1, 4});
  velk::RunPass();
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Route(), (Vertices{1, 2, 4, 5, 6}));
  EXPECT_EQ(velk::bottleneck, 3);
  EXPECT_EQ(velk::RepeatsOfPass(), 4); // vertex 4 (capacity 10) fills in the fourth
  velk::BookRoute(velk::bottleneck);
  EXPECT_EQ(Flows(6), (Vertices{0, 3, 0, 3, 3, 3}));
  Pass();
  Pass();
  velk::RunPass(); // vertex 4 has flow 9 against 10: room, and the dead end counts again
  EXPECT_EQ(velk::bottleneck, 3);
  EXPECT_EQ(velk::RepeatsOfPass(), 1);
  velk::BookRoute(velk::bottleneck);
  EXPECT_EQ(Flows(6), (Vertices{0, 12, 0, 12, 12, 12}));
  Pass();
  EXPECT_FALSE(velk::pathFound);
}

TEST_F(SearchTest, ABackwardStepSubtracts) {
  Load({2, 3, 1, 300, 300, 300, 1, 3, 3, 3, 4, 5, 1, 6, 1, 6, 1, 6});
  Pass();
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 4, 3, 5, 7, 6, 8}));
  EXPECT_EQ(Route(), (Vertices{1, 2, 4, -3, 5, 7, 8}));
  EXPECT_EQ(Flows(8), (Vertices{0, 300, -300, 300, 300, 0, 300, 300}));
  Pass();
  EXPECT_EQ(Route(), (Vertices{1, 3, 6, 7, 8})); // vertex 3 has room at flow -300
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 3, 6, 7, 8}));
  EXPECT_EQ(Flows(8), (Vertices{0, 300, 0, 300, 300, 300, 600, 600}));
  Pass();
  EXPECT_FALSE(velk::pathFound);
}

TEST_F(SearchTest, UnreachableSinkChangesNoFlow) {
  Load({1, 1, 1, 0, 1, 2, 1, 3}); // the middle vertex has capacity 0: never entered
  Pass();
  EXPECT_FALSE(velk::pathFound);
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2}));
  EXPECT_EQ(velk::bottleneck, 30000);
  EXPECT_EQ(Flows(5), (Vertices{0, 0, 0, 0, 0}));
}

TEST_F(SearchTest, OnlyCandidatesUpToTheSinkAreExamined) {
  // Vertex 2 leads to vertex 50 (past the sink) and, both ways, to vertex 3.
  Load({1, 1, 1, 31000, 2, 49, 2, 2, 1, 3});
  Pass();
  EXPECT_EQ(EntryOrder(), (Vertices{1, 2, 3, 4, 5}));
  EXPECT_EQ(Route(), (Vertices{1, 2, 3, 4, 5})); // both ways: the forward step enters
  EXPECT_EQ(velk::bottleneck, 30000);            // a capacity above it never lowers it
}

// Networks of every shape, compared with the plain search: the same result file and the
// same final flow on every vertex.
TEST_F(SearchTest, AgreesWithThePlainSearch) {
#ifdef NDEBUG
  constexpr int Networks = 4000;
#else
  constexpr int Networks = 400; // sanitized builds run the plain search far slower
#endif
  std::mt19937 random(20261222);
  int compared = 0;
  for (int network = 0; compared < Networks; ++network) {
    const std::vector<long long> numbers = support::RandomNetwork(random, network % 8 == 0);
    const int sink = static_cast<int>(numbers[0] + numbers[1] + numbers[2] + 2);
    const plain::Result expected = plain::Solve(numbers, 20'000'000);
    if (expected.passes < 0) {
      continue; // too slow to check pass by pass
    }
    ++compared;
    Load(numbers);
    velk::SolveAndReport();
    const std::string text = fake::Numbers(numbers);
    ASSERT_EQ(fake.system.File("velk.out"), std::to_string(expected.flow[sink]) + "\r\n") << text;
    for (int v = 1; v <= velk::MaxVertex; ++v) {
      ASSERT_EQ(velk::flow[v], expected.flow[static_cast<std::size_t>(v)])
          << "vertex " << v << " of " << text;
    }
  }
}

// The benchmark's hardest inputs: some 30000 passes each over all 203 vertices.
TEST_F(SearchTest, HardestInputsAgreeWithThePlainSearch) {
  for (const support::HardInput& input : support::hardInputs) {
    const std::vector<long long> numbers = input.numbers();
    const plain::Result expected = plain::Solve(numbers);
    EXPECT_GT(expected.passes, 29000) << input.name;
    fake.system.files["velk.in"] = support::InputText(numbers);
    velk::StartUp();
    velk::LoadNetwork();
    ASSERT_EQ(velk::sink, velk::MaxVertex) << input.name;
    velk::SolveAndReport();
    EXPECT_EQ(fake.system.File("velk.out"), std::to_string(expected.flow[velk::MaxVertex]) + "\r\n")
        << input.name;
    for (int v = 1; v <= velk::MaxVertex; ++v) {
      ASSERT_EQ(velk::flow[v], expected.flow[static_cast<std::size_t>(v)])
          << "vertex " << v << " of " << input.name;
    }
  }
}

} // namespace
