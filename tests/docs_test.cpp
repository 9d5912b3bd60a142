// The man page and the README list what every failure number means, row by row as the one
// table in the code says it, and that table holds every number the program can stop with.
// velk(3) lists every call of velk.h and the failures that velk.h promises.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failure_numbers.h"

namespace {

std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbers of the constants of the failure header, by name.
std::map<std::string, int> FailureNumbers() {
  const std::string header = Text(VELK_SOURCE "/platform/failure_numbers.h");
  const std::regex definition(R"(std::int16_t (\w+) = (?:(\w+) \+ )?(\d+);)");
  std::map<std::string, int> numbers;
  for (std::sregex_iterator it(header.begin(), header.end(), definition), end; it != end; ++it) {
    const std::string base = (*it)[2];
    numbers[(*it)[1]] = (base.empty() ? 0 : numbers.at(base)) + std::stoi((*it)[3]);
  }
  return numbers;
}

// How a row is named in both lists: "106", "150 to 181", "other (POSIX)".
std::string Key(const failure::Meaning& row) {
  std::string key = row.holds == failure::Holds::Others ? "other"
                    : row.first == row.last
                        ? std::to_string(row.first)
                        : std::to_string(row.first) + " to " + std::to_string(row.last);
  if (row.system == failure::System::Posix) {
    key += " (POSIX)";
  } else if (row.system == failure::System::Windows) {
    key += " (Windows)";
  }
  return key;
}

struct Row {
  std::string key;
  std::string text;
};

std::vector<Row> TableRows() {
  std::vector<Row> rows;
  for (const failure::Meaning& row : failure::meanings) {
    rows.push_back({Key(row), row.text});
  }
  return rows;
}

// The rows of the README's exit status table, file names without their backticks.
std::vector<Row> ReadmeRows() {
  const std::string readme = Text(VELK_SOURCE "/README.md");
  const std::string heading = "| status | meaning |\n|---|---|\n";
  const std::size_t start = readme.find(heading);
  std::vector<Row> rows;
  if (start == std::string::npos) {
    return rows;
  }
  std::istringstream table(readme.substr(start + heading.size()));
  std::string line;
  const std::regex row(R"(\| (.+?) \| (.+) \|)");
  std::smatch match;
  while (std::getline(table, line) && std::regex_match(line, match, row)) {
    std::string text = match[2];
    std::erase(text, '`');
    rows.push_back({match[1], text});
  }
  return rows;
}

// The tagged paragraphs of the man page's EXIT STATUS section: ".TP", ".B key", then the
// text's lines up to the next request, joined by blanks, font escapes left out.
std::vector<Row> ManualRows() {
  const std::string manual = Text(VELK_MAN_PAGE);
  const std::size_t section = manual.find(".SH EXIT STATUS\n");
  std::vector<Row> rows;
  if (section == std::string::npos) {
    return rows;
  }
  std::istringstream lines(manual.substr(section, manual.find("\n.SH", section + 1) - section));
  std::string line;
  Row* open = nullptr;
  while (std::getline(lines, line)) {
    if (line.rfind(".B ", 0) == 0 && open == nullptr) {
      std::string key = line.substr(3);
      if (key.size() > 1 && key.front() == '"' && key.back() == '"') {
        key = key.substr(1, key.size() - 2);
      }
      rows.push_back({key, ""});
      open = &rows.back();
    } else if (line.rfind(".", 0) == 0) {
      open = nullptr;
    } else if (open != nullptr) {
      open->text +=
          (open->text.empty() ? "" : " ") + std::regex_replace(line, std::regex(R"(\\f[BIR])"), "");
    }
  }
  return rows;
}

void ExpectSameRows(const std::vector<Row>& listed, const char* where) {
  const std::vector<Row> table = TableRows();
  ASSERT_EQ(listed.size(), table.size()) << where << " lists another number of rows";
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(listed[i].key, table[i].key) << where << ", row " << i + 1;
    EXPECT_EQ(listed[i].text, table[i].text) << where << ", row " << i + 1;
  }
}

TEST(DocsTest, TheReadmeListsTheFailureTable) { ExpectSameRows(ReadmeRows(), "README.md"); }

TEST(DocsTest, TheManualListsTheFailureTable) { ExpectSameRows(ManualRows(), "velk.1"); }

TEST(DocsTest, TheFailureTableNamesEveryConstant) {
  const std::map<std::string, int> numbers = FailureNumbers();
  ASSERT_GE(numbers.size(), 20U);
  for (const auto& [name, number] : numbers) {
    const auto n = static_cast<std::int16_t>(number);
    const failure::Meaning* posix = failure::MeaningOf(n, failure::System::Posix);
    const failure::Meaning* windows = failure::MeaningOf(n, failure::System::Windows);
    const bool named = (posix != nullptr && posix->holds == failure::Holds::Named) ||
                       (windows != nullptr && windows->holds == failure::Holds::Named);
    EXPECT_TRUE(named) << name << " = " << number << " has no row of its own";
  }
}

// Each program's manual names the other two in its SEE ALSO, so that a reader of any one
// learns of the others.
TEST(DocsTest, EveryManualSeesTheOtherPrograms) {
  const char* const programs[] = {"velk", "velk-batch", "velk-explain"};
  for (const std::string page : programs) {
    const std::string manual = Text(VELK_SOURCE "/doc/" + page + ".1.in");
    const std::size_t section = manual.find("\n.SH SEE ALSO\n");
    ASSERT_NE(section, std::string::npos) << page << "(1) has no SEE ALSO";
    const std::string seeAlso = manual.substr(section, manual.find("\n.SH", section + 1) - section);
    for (const std::string other : programs) {
      if (other != page) {
        EXPECT_NE(seeAlso.find("\n.BR " + other + " (1)"), std::string::npos)
            << page << "(1) does not name " << other << "(1) in\n"
            << seeAlso;
      }
    }
  }
}

// A section of a man page: from its .SH line to the next.
std::string Section(const std::string& page, const std::string& title) {
  const std::size_t start = page.find(".SH " + title + "\n");
  if (start == std::string::npos) {
    return "";
  }
  return page.substr(start, page.find("\n.SH", start + 1) - start);
}

bool HasWord(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("\\b" + word + "\\b"));
}

TEST(DocsTest, TheLibraryPageListsEveryCallOfTheHeader) {
  const std::string header = Text(VELK_SOURCE "/include/velk/velk.h");
  const std::string version = Text(VELK_SOURCE "/include/velk/version.h.in");
  const std::string page = Text(VELK_LIBRARY_PAGE);
  std::vector<std::string> names;
  const std::regex exported(R"((?:VELK_API [\w:]+|class VELK_API) (\w+)[( ])");
  for (std::sregex_iterator it(header.begin(), header.end(), exported), end; it != end; ++it) {
    names.push_back((*it)[1]);
  }
  const std::regex macro(R"(#define (VELK_VERSION(?:_MAJOR|_MINOR|_PATCH)?) )");
  for (std::sregex_iterator it(version.begin(), version.end(), macro), end; it != end; ++it) {
    names.push_back((*it)[1]);
  }
  // velk_solve, velk_solve_folder, Solver, Solve and SolveFolder; the four version macros.
  ASSERT_EQ(names.size(), 9U);
  const std::string synopsis = Section(page, "SYNOPSIS");
  const std::string description = Section(page, "DESCRIPTION");
  for (const std::string& name : names) {
    EXPECT_TRUE(HasWord(synopsis, name)) << name << " is not in the SYNOPSIS of velk.3";
    EXPECT_TRUE(HasWord(description, name)) << name << " is not in the DESCRIPTION of velk.3";
  }
}

TEST(DocsTest, TheLibraryPageListsTheFailuresOfTheHeader) {
  // Each number as velk.h gives it, which velk(3)'s ERRORS lists as a tagged paragraph.
  const struct {
    const char* number;
    const char* inHeader;
  } failures[] = {
      {"2", "2 no such file"},
      {"3", "fails with 3"},
      {"4", "4 no further file can be opened"},
      {"5", "5 access refused"},
      {"14", "fails with 14, a bad address"},
      {"36", "36 a name of the path longer"},
      {"40", "40 a path that loops"},
      {"106", "106 an invalid number"},
      {"201", "201 a network the tables cannot hold"},
      {"255", "255 stopped"},
  };
  const std::string header = Text(VELK_SOURCE "/include/velk/velk.h");
  const std::string errors = Section(Text(VELK_LIBRARY_PAGE), "ERRORS");
  std::string flat = std::regex_replace(header, std::regex(R"(\s*\n\s*(?:\*|//)?\s*)"), " ");
  for (const auto& failure : failures) {
    EXPECT_NE(flat.find(failure.inHeader), std::string::npos) << failure.inHeader;
    EXPECT_NE(errors.find(std::string(".TP\n.B ") + failure.number + "\n"), std::string::npos)
        << failure.number << " is not in the ERRORS of velk.3";
  }
}

} // namespace
