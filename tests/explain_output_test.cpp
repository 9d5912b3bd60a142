// velk-explain's pictures and its JSON for programs: the flows booked again pass by pass,
// the JSON's codes, nodes and bytes and their documentation, the marks of the DOT graph,
// and what the page shows without a browser (a browser test steps through it).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "explain/account.h"
#include "explain/describe.h"
#include "explain/report.h"
#include "tests/support/fake_system.h"
#include "tests/support/random_network.h"

namespace {

namespace fs = std::filesystem;
using explain::Account;
using velk::Vertex;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Example(const std::string& name) {
  return ReadFile(fs::path(VELK_EXAMPLES) / name / "velk.in");
}

std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(VELK_EXAMPLES)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// velk-explain's account of the bytes, on the fake system.
Account Explained(const std::string& input) {
  fake::Installed fake;
  fake.system.files["velk.in"] = input;
  return explain::Explain("velk.in", fake.system.Platform());
}

std::string Json(const Account& account) {
  std::ostringstream out;
  explain::WriteJson(out, account);
  return out.str();
}

std::string Dot(const Account& account, std::int64_t pass = 0) {
  std::ostringstream out;
  explain::WriteDot(out, account, pass);
  return out.str();
}

std::string Page(const Account& account, const std::string& path = "velk.in",
                 std::int64_t pass = 0) {
  std::ostringstream out;
  explain::WriteHtml(out, account, path, pass);
  return out.str();
}

// The page without its two scripts: what a browser shows with JavaScript off. (A regular
// expression's match of a whole script recurses once a byte, past the stack of a sanitized
// build.)
std::string WithoutScripts(const std::string& page) {
  constexpr std::string_view End = "</script>";
  std::string shown;
  std::size_t from = 0;
  for (std::size_t at = page.find("<script"); at != std::string::npos;
       at = page.find("<script", from)) {
    shown.append(page, from, at - from);
    const std::size_t end = page.find(End, at);
    from = end == std::string::npos ? page.size() : end + End.size();
  }
  return shown.append(page, from);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A network of 203 vertices: one first, 199 middle of capacity 1 each leading to the next
// and to the last vertex, one last.
std::string FullTables() {
  std::vector<long long> numbers{1, 199, 1};
  numbers.insert(numbers.end(), 199, 1);
  numbers.push_back(199);
  for (int node = 2; node <= 200; ++node) {
    numbers.push_back(node);
  }
  for (int node = 2; node <= 200; ++node) {
    numbers.insert(numbers.end(), {2, node == 200 ? 201 : node + 1, 201});
  }
  return fake::Numbers(numbers);
}

TEST(ExplainOutputTest, FlowsBookedAgainPassByPassAreTheCores) {
  std::vector<std::string> inputs;
  for (const std::string& name : ExampleNames()) {
    inputs.push_back(Example(name));
  }
  std::mt19937 random(47);
  for (int round = 0; round < 600; ++round) {
    inputs.push_back(fake::Numbers(
        support::RandomNetwork(random, static_cast<support::Shape>(round % support::ShapeCount))));
  }
  int solved = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Account account = Explained(inputs[i]);
    if (!account.result) {
      continue;
    }
    ++solved;
    const explain::Network& network = *account.network;
    std::int64_t flow[velk::MaxVertex + 1] = {};
    for (const explain::Pass& pass : account.passes) {
      explain::Book(pass, pass.count, flow);
      // The core told which of the route's vertices the pass's last repeat fills.
      for (std::size_t s = 1; s < pass.route.size(); ++s) {
        const Vertex v = pass.route[s].vertex;
        if (pass.route[s].forward) {
          EXPECT_EQ(flow[v] >= network.capacity[v],
                    std::find(pass.filled.begin(), pass.filled.end(), v) != pass.filled.end())
              << "input " << i << ", pass " << pass.first << ", vertex " << v;
        }
      }
    }
    for (Vertex v = 1; v <= network.sink; ++v) {
      ASSERT_EQ(flow[v], account.flow[v]) << "input " << i << ", vertex " << v;
    }
  }
  EXPECT_GT(solved, 500);
}

TEST(ExplainOutputTest, DeadEndsAreTheVerticesEnteredOffTheRoute) {
  const struct {
    const char* example;
    std::size_t row;
    std::vector<Vertex> deadEnds; // vertex numbers
  } rows[] = {
      {"dead-end", 0, {3}},        // node 2, which sets the bottleneck
      {"dead-end", 1, {2, 3}},     // the last pass: every vertex it entered but the source
      {"backward-step", 0, {6}},   // node 5, entered from node 6 against its arc
      {"backward-step", 1, {2}},   // node 1, whose only arc leads to a full vertex
      {"arc-into-source", 0, {4}}, // node 3, entered from node 4 against its arc
      {"arc-into-source", 1, {2}}, {"chain", 0, {}},
  };
  for (const auto& row : rows) {
    const Account account = Explained(Example(row.example));
    ASSERT_LT(row.row, account.passes.size()) << row.example;
    EXPECT_EQ(explain::DeadEnds(account.passes[row.row], account.network->sink), row.deadEnds)
        << row.example << ", row " << row.row;
  }
}

TEST(ExplainOutputTest, PassNumberedFindsTheRowOfEachPass) {
  const Account account = Explained(Example("arc-into-source")); // 1, 2-6001, 6002
  const struct {
    std::int64_t pass;
    int row; // -1: none
  } rows[] = {{0, -1}, {1, 0}, {2, 1}, {6001, 1}, {6002, 2}, {6003, -1}};
  for (const auto& row : rows) {
    const explain::Pass* found = explain::PassNumbered(account, row.pass);
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - account.passes.data()), row.row)
        << "pass " << row.pass;
  }
}

#ifndef _WIN32 // python3, Graphviz and the built program are started through a POSIX shell
bool HavePython() { return std::system("command -v python3 > /dev/null") == 0; }

// Whether the Python expression holds of d, the JSON.
bool JsonHolds(const std::string& json, const std::string& expression) {
  const std::string stem =
      (fs::temp_directory_path() / ("velk-explain-output-test-" + std::to_string(::getpid())))
          .string();
  std::ofstream(stem + ".json", std::ios::binary) << json;
  std::ofstream(stem + ".py") << "import json, sys\nd = json.load(sys.stdin)\n"
                              << "sys.exit(0 if (" << expression << ") else 1)\n";
  const int status =
      std::system(("python3 " + stem + ".py < " + stem + ".json 2> /dev/null").c_str());
  fs::remove(stem + ".json");
  fs::remove(stem + ".py");
  return status == 0;
}

TEST(ExplainOutputTest, JsonGivesProgramsCodesNodesAndBytes) {
  if (!HavePython()) {
    GTEST_SKIP() << "python3 is not installed";
  }
  const struct {
    std::string input;
    std::string holds;
  } rows[] = {
      {"1 1 1 5 2 2 0 1 3",
       "d['schema_version'] == 1 and any(f['code'] == 'arc_into_source' and f['nodes'] == [1, 0]"
       " and f['number'] is None for f in d['flags'])"},
      {"1 1 1 5 3 2 2 2 1 3",
       "[(f['code'], f['nodes'], f['count'], f['number']['ordinal'], f['number']['bytes']) "
       "for f in d['flags']] == [('arc_listed_again', [1, 2], 2, 7, [50])]"},
      {"1 1 1 5 1 2",
       "[(f['code'], f['nodes'], f['count'], f['number']['length'], f['number']['bytes']) "
       "for f in d['flags'] if f['code'] == 'read_past_end'] == [('read_past_end', [2], 1, 0, "
       "[])]"},
      {"1 1 1 70000 1 2 1 3",
       "d['numbers_changed'] == 1 and [(f['code'], f['nodes'], f['number']['value']) "
       "for f in d['flags']] == [('stored_in_16_bits', [2], 70000)]"},
      {Example("dead-end"),
       "[(x['code'], x['nodes']) for x in d['differences']] == [('gap', []), ('over_capacity', "
       "[3, 2])] and d['passes'][0]['dead_ends'] == [2] and "
       "d['passes'][0]['flows_after'] == [0, 12, 0, 12, 12, 12]"},
      {Example("backward-step"),
       "('step_back_unbacked', [3, 2]) in [(x['code'], x['nodes']) for x in d['differences']]"
       " and d['passes'][0]['flows_after'][2] == -300 and d['passes'][1]['flows_after'][2] == 0"},
      {Example("arc-into-source"),
       "('step_back_from_source', [0, 3]) in [(x['code'], x['nodes']) for x in "
       "d['differences']] and d['passes'][-1]['flows_after'] == [f['flow'] for f in d['flows']]"},
      {"1 1 1 5 1 2 1\xff"
       "3",
       "d['failure']['at']['bytes'] == [49, 255, 51] and d['failure']['at']['ordinal'] == 7 and "
       "d['failure']['number'] == 106 and d['failure']['place'] == 7 and d['network'] is None"},
      {"\xEF\xBB\xBF"
       "1 1 1",
       "d['failure']['at']['bytes'] == [239, 187, 191, 49] and d['failure']['at']['column'] == 1"},
      {"1 1 1 5 1 2 1 203",
       "d['failure']['number'] == 201 and d['failure']['at']['value'] == 203 and "
       "d['result'] is None and d['flows'] == []"},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(JsonHolds(Json(Explained(row.input)), row.holds)) << row.input << "\n" << row.holds;
  }
}
#endif

// The names of the members of a JSON text: each string followed by a colon.
std::set<std::string> MemberNames(const std::string& json) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '"') {
      continue;
    }
    std::size_t end = i + 1;
    while (json[end] != '"') {
      end += json[end] == '\\' ? 2 : 1;
    }
    std::size_t after = end + 1;
    while (after < json.size() && json[after] == ' ') {
      ++after;
    }
    if (after < json.size() && json[after] == ':') {
      names.insert(json.substr(i + 1, end - i - 1));
    }
    i = end;
  }
  return names;
}

TEST(ExplainOutputTest, TheManPageDocumentsEveryMemberAndCode) {
  const std::string manual = ReadFile(VELK_EXPLAIN_MAN_SOURCE);
  const std::size_t start = manual.find("\n.SH JSON\n");
  ASSERT_NE(start, std::string::npos);
  const std::string section = manual.substr(start, manual.find("\n.SH ", start + 1) - start);
  std::vector<std::string> inputs = {"1 1 1 5 1 2 1 x", "1 1 1 5 1 2 1 203", "1 1 1 5 1 2",
                                     "1 1 1 70000 1 2 1 3", "1 1 1 5 3 2 2 2 1 3"};
  for (const std::string& name : ExampleNames()) {
    inputs.push_back(Example(name));
  }
  std::set<std::string> names;
  for (const std::string& input : inputs) {
    names.merge(MemberNames(Json(Explained(input))));
  }
  EXPECT_GE(names.size(), 40U);
  for (const std::string& name : names) {
    EXPECT_NE(section.find("\n.B " + name + "\n"), std::string::npos) << name;
  }
  for (int kind = 0; kind <= static_cast<int>(explain::FlagKind::Unreachable); ++kind) {
    const std::string code = explain::FlagCode(static_cast<explain::FlagKind>(kind));
    EXPECT_NE(section.find("\n.BR " + code + " "), std::string::npos) << code;
  }
  for (const char* code :
       {"gap", "over_capacity", "step_back_from_source", "step_back_unbacked", "no_route_back"}) {
    EXPECT_NE(section.find("\n.B " + std::string(code) + "\n"), std::string::npos) << code;
  }
}

// The label of node n in a DOT graph.
std::string DotLabel(const std::string& dot, int node) {
  const std::string start = "    n" + std::to_string(node) + " [label=\"";
  const std::size_t at = dot.find(start);
  if (at == std::string::npos) {
    return "";
  }
  return dot.substr(at + start.size(), dot.find("\"", at + start.size()) - at - start.size());
}

TEST(ExplainOutputTest, DotMarksThePassItDraws) {
  const Account backward = Explained(Example("backward-step"));
  const std::string first = Dot(backward, 1);
  // The step from node 3 back into node 2 is an edge of its own, pointing into node 2.
  EXPECT_NE(first.find("  n3 -> n2 [style=dashed, color=\"#D55E00\""), std::string::npos) << first;
  EXPECT_EQ(first.find("  n2 -> n3 [style=dashed"), std::string::npos);
  EXPECT_NE(DotLabel(first, 2).find("flow -300"), std::string::npos) << DotLabel(first, 2);
  EXPECT_NE(DotLabel(first, 3).find("flow 300: full\\nsets the bottleneck 300"), std::string::npos);
  const std::size_t node3 = first.find("    n3 [label=");
  EXPECT_LT(first.find("peripheries=2", node3), first.find('\n', node3));
  EXPECT_EQ(Count(first, "peripheries=2"), 1U);
  EXPECT_NE(DotLabel(first, 5).find("dead end"), std::string::npos);
  EXPECT_NE(first.find("label=\"velk writes 600; the textbook maximum flow is 900."),
            std::string::npos);
  // By default the last pass that reached the sink: pass 2, with no step back.
  const std::string last = Dot(backward);
  EXPECT_EQ(last, Dot(backward, 2));
  EXPECT_EQ(last.find("style=dashed, color="), std::string::npos);
  EXPECT_NE(DotLabel(last, 1).find("dead end"), std::string::npos);
  EXPECT_NE(DotLabel(last, 2).find("flow 0"), std::string::npos);

  // A pass inside a range of passes alike: the flows after it, not after the range.
  const Account intoSource = Explained(Example("arc-into-source"));
  EXPECT_NE(DotLabel(Dot(intoSource, 3), 3).find("flow -10\\n"), std::string::npos);
  EXPECT_NE(DotLabel(Dot(intoSource), 3).find("flow -30000\\n"), std::string::npos);
  EXPECT_NE(Dot(intoSource, 6002).find("Pass 6002 of 6002: no route to the sink"),
            std::string::npos);

  EXPECT_NE(Dot(Explained(Example("empty"))).find("no vertex but the source and the sink"),
            std::string::npos);
  EXPECT_NE(Dot(Explained("1 1 x")).find("label=\"velk prints Runtime error 106"),
            std::string::npos);
}

#ifndef _WIN32
TEST(ExplainOutputTest, GraphvizAcceptsTheDotOfEveryPass) {
  if (std::system("command -v dot > /dev/null") != 0) {
    GTEST_SKIP() << "Graphviz (dot) is not installed";
  }
  const fs::path file =
      fs::temp_directory_path() / ("velk-explain-output-test-" + std::to_string(::getpid()));
  for (const std::string& name : ExampleNames()) {
    const Account account = Explained(Example(name));
    for (const explain::Pass& pass : account.passes) {
      std::ofstream(file, std::ios::binary) << Dot(account, pass.first);
      EXPECT_EQ(std::system(("dot -Tsvg < " + file.string() + " > /dev/null").c_str()), 0)
          << name << ", pass " << pass.first;
    }
  }
  fs::remove(file);
}
#endif

TEST(ExplainOutputTest, ThePageHoldsEverythingItNeeds) {
  std::vector<std::string> inputs = {FullTables(), "1 1 x", "1 1 </script><b>"};
  for (const std::string& name : ExampleNames()) {
    inputs.push_back(Example(name));
  }
  for (const std::string& input : inputs) {
    const std::string page = Page(Explained(input), "<b>&amp\"</b>.in");
    const std::string name = input.substr(0, 40);
    EXPECT_EQ(page.find("<!DOCTYPE html>\n<html lang=\"en\">"), 0U) << name;
    for (const char* outside : {"src=", "<link", "@import", "https:", "@font-face"}) {
      EXPECT_EQ(page.find(outside), std::string::npos) << name << ": " << outside;
    }
    // The one address is the name of SVG's namespace, which nothing loads.
    EXPECT_EQ(Count(page, "http:"), Count(page, "http://www.w3.org/2000/svg")) << name;
    EXPECT_EQ(Count(page, "url("), Count(page, "url(#")) << name;
    // The input's bytes cannot end the account's script element early.
    EXPECT_EQ(Count(page, "<script"), 2U) << name;
    EXPECT_EQ(Count(page, "</script>"), 2U) << name;
    EXPECT_EQ(page.find("<b>&amp\"</b>"), std::string::npos) << name;
    EXPECT_NE(page.find("<title>velk-explain: &lt;b&gt;&amp;amp&quot;&lt;/b&gt;.in</title>"),
              std::string::npos)
        << name;
  }
  // The quotes around a failing text are markup's bytes too, in the page's texts.
  const std::string page = WithoutScripts(Page(Explained("1 1 x\"y")));
  EXPECT_NE(page.find("&quot;x\\x22y&quot; is no whole number"), std::string::npos) << page;
  EXPECT_EQ(page.find("\"x\\x22y\""), std::string::npos) << page;
}

TEST(ExplainOutputTest, ThePageShowsTheSummaryStateAndPassesWithoutItsScript) {
  for (const std::string& name : ExampleNames()) {
    const Account account = Explained(Example(name));
    const std::string shown = WithoutScripts(Page(account));
    EXPECT_NE(shown.find("<strong id=\"result\">" + std::to_string(*account.result) + "</strong>"),
              std::string::npos)
        << name;
    EXPECT_NE(shown.find("<strong id=\"textbook\">" + std::to_string(*account.textbookMaxFlow) +
                         "</strong>"),
              std::string::npos)
        << name;
    EXPECT_EQ(Count(shown, "<tr id=\"pass-row-"), account.passes.size()) << name;
    const explain::Network& network = *account.network;
    for (Vertex v = 1; v <= network.sink; ++v) {
      const std::string state = std::to_string(network.capacity[v]) + "</td><td>" +
                                std::to_string(account.flow[v]) + "</td>";
      EXPECT_NE(shown.find("<td>" + std::to_string(v - 1) + "</td><td>" +
                           explain::GroupOf(network, v) + "</td><td>" + state),
                std::string::npos)
          << name << ", node " << v - 1;
    }
    // The picture is the script's: without it the page says so, where the picture stands.
    EXPECT_NE(shown.find("<noscript><p>The picture and the stepper need JavaScript"),
              std::string::npos)
        << name;
    for (const explain::Pass& pass : account.passes) {
      EXPECT_NE(shown.find("data-first=\"" + std::to_string(pass.first) + "\" data-count=\"" +
                           std::to_string(pass.count) + "\""),
                std::string::npos)
          << name;
    }
  }
  const std::string deadEnd = WithoutScripts(Page(Explained(Example("dead-end"))));
  EXPECT_NE(deadEnd.find("<td>3, set by node 2, a dead end</td><td>12 (3 a pass)</td><td>2</td>"
                         "<td>3</td>"),
            std::string::npos);
  EXPECT_NE(deadEnd.find("node 3 (middle, capacity 10) ends with flow 12"), std::string::npos);
  const std::string backward = WithoutScripts(Page(Explained(Example("backward-step"))));
  EXPECT_NE(backward.find("<td class=\"route\">0 <span class=\"along\">&rarr;</span> 1 "
                          "<span class=\"along\">&rarr;</span> 3 <span "
                          "class=\"against\">&larr;</span> 2 "),
            std::string::npos);
}

TEST(ExplainOutputTest, ThePageMarksTheFailingNumberInItsLines) {
  const struct {
    std::string input;
    std::string shown; // a part of the lines shown
    std::vector<std::string> absent;
  } rows[] = {
      {"1 1 1\n5\n1 2\n1 3.0\n2 3\n",
       "<span class=\"line-number\">2</span>5\n<span class=\"line-number\">3</span>1 2\n"
       "<span class=\"line-number\">4</span>1 <mark id=\"failing\">3.0</mark>\n"
       "<span class=\"line-number\">5</span>2 3\n</pre>",
       {">1</span>", ">6</span>"}},
      {"1 1 1\r\n5\r\n2147483648 2",
       "<span class=\"line-number\">1</span>1 1 1\n<span class=\"line-number\">2</span>5\n"
       "<span class=\"line-number\">3</span><mark id=\"failing\">2147483648</mark> 2\n</pre>",
       {">4</span>"}},
      {"\xEF\xBB\xBF"
       "1 1 1",
       "<mark id=\"failing\"><span class=\"byte\" title=\"the byte 0xEF\">EF</span><span "
       "class=\"byte\" title=\"the byte 0xBB\">BB</span><span class=\"byte\" title=\"the byte "
       "0xBF\">BF</span>1</mark> 1 1\n",
       {}},
  };
  for (const auto& row : rows) {
    const std::string page = Page(Explained(row.input));
    EXPECT_NE(page.find(row.shown), std::string::npos) << row.input << "\n" << page;
    for (const std::string& part : row.absent) {
      EXPECT_EQ(page.find(part), std::string::npos) << row.input << ": " << part;
    }
  }
  // A long line is cut to a window around the number, each cut marked.
  std::string longLine = "1 1 1 5 300";
  for (int i = 0; i < 300; ++i) {
    longLine += i == 150 ? " x" : " 2";
  }
  const std::string page = Page(Explained(longLine));
  const std::size_t line = page.find("<span class=\"line-number\">1</span>");
  ASSERT_NE(line, std::string::npos);
  const std::string shown = page.substr(line, page.find('\n', line) - line);
  EXPECT_LE(shown.size(), 220U) << shown;
  EXPECT_EQ(Count(shown, "&hellip;"), 2U) << shown;
  EXPECT_NE(shown.find("<mark id=\"failing\">x</mark>"), std::string::npos) << shown;
}

#ifndef _WIN32
// velk-explain itself, in a fresh folder: its status and standard output.
std::pair<int, std::string> RunProgram(const std::string& arguments) {
  char pattern[] = "/tmp/velk-explain-output-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    return {-1, ""};
  }
  const fs::path dir = pattern;
  std::ofstream(dir / "velk.in") << Example("dead-end"); // passes 1-4 and 5
  const std::string command = "cd '" + dir.string() + "' && " VELK_EXPLAIN_PROGRAM " " + arguments +
                              " > output 2> /dev/null";
  const int status = std::system(command.c_str());
  std::string output = ReadFile(dir / "output");
  fs::remove_all(dir);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ExplainOutputTest, TheProgramWritesThePageAndDrawsThePassAskedFor) {
  const struct {
    const char* arguments;
    int status;
    const char* begins; // the output's start, or where it says which pass it shows
  } rows[] = {
      {"--html", 0, "<!DOCTYPE html>"},
      {"--html --pass 5 velk.in", 0, "data-initial-step=\"1\""},
      {"--html --pass 4", 0, "data-initial-step=\"0\""},
      {"--dot --pass 5", 0, "Pass 5 of 5: no route"},
      {"--dot --pass 2", 0, "Pass 2 of 5 (passes 1-4 alike)"},
      {"--pass 2", 2, ""},
      {"--json --pass 2", 2, ""},
      {"--html --pass 0", 2, ""},
      {"--html --pass 6", 2, ""},
      {"--html --pass x", 2, ""},
      {"--html --pass", 2, ""},
      {"--html --dot", 2, ""},
      {"--html --json", 2, ""},
  };
  for (const auto& row : rows) {
    const auto [status, output] = RunProgram(row.arguments);
    EXPECT_EQ(status, row.status) << row.arguments;
    EXPECT_NE(output.find(row.begins), std::string::npos) << row.arguments;
    if (row.status != 0) {
      EXPECT_EQ(output, "") << row.arguments;
    }
  }
}
#else
TEST(ExplainOutputTest, ToolsAndTheBuiltProgram) {
  GTEST_SKIP() << "python3, Graphviz and the built velk-explain are started through a POSIX "
                  "shell, which Windows does not have";
}
#endif

} // namespace
