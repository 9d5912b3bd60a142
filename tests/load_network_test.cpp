#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "reader/read_numbers.h"
#include "solver/network.h"
#include "solver/places.h"
#include "tests/support/fake_system.h"
#include "tests/support/report_line.h"
#include "textio/failure_stop.h"
#include "textio/text_file.h"

namespace {

using Arcs = std::set<std::pair<int, int>>;

class LoadNetworkTest : public testing::Test {
protected:
  // Loads a velk.in of these bytes; returns the exit status when the load stopped the run,
  // -1 when it returned.
  int Load(const std::string& bytes) {
    fake.system.files["velk.in"] = bytes;
    velk::StartUp(run, fake.system.Platform());
    return fake::StatusOf(fake, [&] { run.LoadNetwork(); });
  }

  Arcs AllArcs() {
    Arcs arcs;
    for (int a = 1; a <= velk::MaxVertex; ++a) {
      for (int b = 1; b <= velk::MaxVertex; ++b) {
        const auto va = static_cast<velk::Vertex>(a);
        const auto vb = static_cast<velk::Vertex>(b);
        const bool forward = velk::Contains(run.Link(a), vb);
        EXPECT_EQ(velk::Contains(run.Adjacent(a), vb), forward || velk::Contains(run.Link(b), va))
            << a << " and " << b;
        if (forward) {
          arcs.insert({a, b});
        }
      }
    }
    return arcs;
  }

  std::vector<int> Capacities(int from, int to) {
    std::vector<int> capacities;
    for (int v = from; v <= to; ++v) {
      capacities.push_back(run.capacity[v]);
    }
    return capacities;
  }

  fake::Installed fake;
  velk::Run& run = fake.run;
};

TEST_F(LoadNetworkTest, BuildsTheNetworkOfTheInput) {
  ASSERT_EQ(Load("1 1 1\n5\n1 2\n1 3\n"), -1);
  EXPECT_EQ(run.firstCount, 1);
  EXPECT_EQ(run.middleCount, 1);
  EXPECT_EQ(run.lastCount, 1);
  EXPECT_EQ(run.sink, 5);
  EXPECT_EQ(Capacities(1, 5), (std::vector<int>{30000, 30000, 5, 30000, 30000}));
  EXPECT_EQ(run.capacity[velk::MaxVertex], 30000);
  EXPECT_EQ(AllArcs(), (Arcs{{1, 2}, {2, 3}, {3, 4}, {4, 5}}));
  EXPECT_EQ(run.inputFile.state, velk::FileState::Closed);
  EXPECT_EQ(fake.system.openHandles, 0);
}

TEST_F(LoadNetworkTest, LayoutOfTheNumbersDoesNotMatter) {
  const std::string layouts[] = {"1 2 1 3 10 2 2 3 0 1 4", "1\n2\n1\n3\n10\n2\n2\n3\n0\n1\n4",
                                 "1 2\r\n1 3\t10\r\n\r\n2 2 3 0 1\r4\r\n"};
  for (const std::string& layout : layouts) {
    ASSERT_EQ(Load(layout), -1) << layout;
    EXPECT_EQ(run.sink, 6) << layout;
    EXPECT_EQ(Capacities(3, 4), (std::vector<int>{3, 10})) << layout;
    EXPECT_EQ(AllArcs(), (Arcs{{1, 2}, {2, 3}, {2, 4}, {4, 5}, {5, 6}})) << layout;
  }
}

TEST_F(LoadNetworkTest, EmptyGroups) {
  const struct {
    const char* input;
    int sink;
    Arcs arcs;
  } rows[] = {
      {"", 2, {}},
      {"0 0 0", 2, {}},
      {"2 0 1  1 3  1 3", 5, {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 5}}}, // M = 0: no capacities
      {"0 1 1  7  1 2", 4, {{2, 3}, {3, 4}}},                           // N = 0: no source arcs
      {"1 0 0  1 1", 3, {{1, 2}, {2, 2}}},                              // K = 0, a self arc
  };
  for (const auto& row : rows) {
    ASSERT_EQ(Load(row.input), -1) << row.input;
    EXPECT_EQ(run.sink, row.sink) << row.input;
    EXPECT_EQ(AllArcs(), row.arcs) << row.input;
  }
}

TEST_F(LoadNetworkTest, ArcListsAsTheyStand) {
  // Vertex 2: a repeated node, node 0 (into the source), node 202 (past the sink);
  // vertex 3 (capacity -4): a negative count, so the next number is vertex 4's count.
  ASSERT_EQ(Load("1 2 0  -4 65546  4 2 2 0 202  -1  1 1"), -1);
  EXPECT_EQ(Capacities(3, 4), (std::vector<int>{-4, 10}));
  EXPECT_EQ(AllArcs(), (Arcs{{1, 2}, {2, 3}, {2, 1}, {2, 203}, {4, 2}}));
}

TEST_F(LoadNetworkTest, NumbersAreStoredByTheirLow16Bits) {
  ASSERT_EQ(Load("0 4 0  65535 65536 -65535 $FFFF  0 0 0 0"), -1);
  EXPECT_EQ(Capacities(2, 5), (std::vector<int>{-1, 0, 1, -1}));
  ASSERT_EQ(Load("65537 0 0 1 1"), -1); // N = 1
  EXPECT_EQ(run.sink, 3);
}

// Twenty capacities are a row long enough for windows: each stored by its low 16 bits at its
// own vertex, and an invalid one stops the load where it stands, before any arc count.
TEST_F(LoadNetworkTest, ARowOfCapacitiesWithEveryKindOfWindow) {
  using velk::reading::WindowKind;
  std::vector<WindowKind> kinds = {WindowKind::Narrow};
  if (velk::reading::KindOfWindows() == WindowKind::Wide) {
    kinds.push_back(WindowKind::Wide);
  }
  const std::string row = "1 $1F 007 65537 -3 30000 0 $FFFF 12 13 14 15 16 17 18 19 20 21 22 23";
  const std::vector<int> stored = {1,  31, 7,  1,  -3, 30000, 0,  -1, 12, 13,
                                   14, 15, 16, 17, 18, 19,    20, 21, 22, 23};
  std::string noArcs;
  for (int v = 0; v < 21; ++v) {
    noArcs += " 0";
  }
  for (const WindowKind kind : kinds) {
    velk::reading::windowKind = kind;
    ASSERT_EQ(Load("1 20 0  " + row + noArcs), -1);
    EXPECT_EQ(Capacities(3, 22), stored);
    EXPECT_EQ(run.capacity[2], 30000);
    EXPECT_EQ(run.capacity[23], 30000);

    fake.system.standardOutput.clear();
    EXPECT_EQ(Load("1 20 0  1 2 3 4 5 6 7 8 9 10 11 12 1x 14 15 16 17 18 19 20" + noArcs),
              failure::InvalidNumber);
    EXPECT_EQ(fake.system.standardOutput, ReportLine(106, velk::place::ReadCapacity));
  }
  velk::reading::windowKind = WindowKind::Unknown;
}

TEST_F(LoadNetworkTest, InputBeyondTheTablesIsRefused) {
  const struct {
    const char* input;
    velk::Place place;
  } rows[] = {
      {"-1 0 0", velk::place::CountLimit},
      {"0 32768 0", velk::place::CountLimit}, // -32768 once stored
      {"0 0 65535", velk::place::CountLimit},
      {"100 100 2", velk::place::CountLimit}, // 202 vertices between source and sink
      {"30000 30000 30000", velk::place::CountLimit},
      {"1 0 0  1 203", velk::place::NodeLimit},
      {"1 0 0  1 -1", velk::place::NodeLimit},
  };
  for (const auto& row : rows) {
    fake.system.standardOutput.clear();
    EXPECT_EQ(Load(row.input), failure::LimitExceeded) << row.input;
    EXPECT_EQ(fake.system.standardOutput, ReportLine(201, row.place)) << row.input;
    EXPECT_EQ(fake.system.openHandles, 0) << row.input;
  }
  EXPECT_EQ(Load("100 100 1"), -1); // 201 is the most the tables hold
  EXPECT_EQ(run.sink, 203);
  EXPECT_EQ(Load("1 0 0  1 202"), -1);
}

TEST_F(LoadNetworkTest, InvalidNumbersStopTheLoad) {
  const struct {
    const char* input;
    velk::Place place;
  } rows[] = {
      {"1 x 1", velk::place::ReadCounts},
      {"0 1 0 5.0", velk::place::ReadCapacity},
      {"1 0 0 1e1", velk::place::ReadArcCount},
      {"1 0 0 1 0x1", velk::place::ReadNode},
  };
  for (const auto& row : rows) {
    fake.system.standardOutput.clear();
    EXPECT_EQ(Load(row.input), failure::InvalidNumber) << row.input;
    EXPECT_EQ(fake.system.standardOutput, ReportLine(106, row.place)) << row.input;
  }
  EXPECT_EQ(Load("1 0 0 1 1 never-read"), -1); // behind the last arc list
}

// Arc lists long enough for windows, and for marking their arcs, read with each kind of
// window this processor takes: the arcs they name, and a stop in the middle of one that
// leaves nothing behind for the next load.
TEST_F(LoadNetworkTest, LongArcListsWithEveryKindOfWindow) {
  using velk::reading::WindowKind;
  std::vector<WindowKind> kinds = {WindowKind::Narrow};
  if (velk::reading::KindOfWindows() == WindowKind::Wide) {
    kinds.push_back(WindowKind::Wide);
  }
  std::mt19937 random(406);
  for (const WindowKind kind : kinds) {
    velk::reading::windowKind = kind;
    // One node in the middle of a list, among texts converted eight or four at a time:
    // refused after some of the list's arcs were entered where it lies past the tables,
    // entered where only its low 16 bits lie within them.
    const struct {
      int count;
      const char* other; // every other node: 9
      const char* node;
      bool refused;
    } lists[] = {
        {450, " 9", " 203", true},        {450, " 00009", " 00203", true},
        {40, " 9", " 203", true},         {40, " 00009", " 65739", true}, // 65536 + 203
        {450, " 00009", " 65545", false}, {40, " 9", " 65545", false},    // 65536 + 9
        {450, " 9", " 202", false},
    };
    for (const auto& list : lists) {
      std::string text = "1 0 0  " + std::to_string(list.count);
      for (int arc = 0; arc < list.count; ++arc) {
        text += arc == list.count * 2 / 3 ? list.node : list.other;
      }
      fake.system.standardOutput.clear();
      if (list.refused) {
        EXPECT_EQ(Load(text), failure::LimitExceeded) << list.node;
        EXPECT_EQ(fake.system.standardOutput, ReportLine(201, velk::place::NodeLimit));
        continue;
      }
      ASSERT_EQ(Load(text), -1) << list.node;
      const int last = std::string(list.node) == " 202" ? 203 : 10;
      EXPECT_EQ(AllArcs(), (Arcs{{1, 2}, {2, 10}, {2, last}})) << list.node;
    }
    for (int round = 0; round < 20; ++round) {
      std::string text = "2 3 2  7 8 9 ";
      Arcs expected = {{1, 2}, {1, 3}, {7, 9}, {8, 9}}; // the source's and the last group's
      for (int v = 2; v <= 6; ++v) {
        const int count = std::vector<int>{0, 3, 8, 40, 405, 406, 900}[random() % 7];
        text += " " + std::to_string(count);
        for (int arc = 0; arc < count; ++arc) {
          const int node = static_cast<int>(random() % 8);
          char form[16];
          std::snprintf(form, sizeof form, random() % 4 == 0 ? " $%X" : " %d", node);
          text += form;
          expected.insert({v, node + 1});
        }
      }
      ASSERT_EQ(Load(text), -1) << text;
      EXPECT_EQ(AllArcs(), expected) << text;
    }
  }
  velk::reading::windowKind = WindowKind::Unknown;
}

} // namespace
