// The man page and the README name every number the program can stop with.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The numbers of the failure table, by name.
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

TEST(DocsTest, ExitStatusTablesNameEveryFailureNumber) {
  const std::map<std::string, int> numbers = FailureNumbers();
  ASSERT_GE(numbers.size(), 15U);
  const std::string manual = Text(VELK_MAN_PAGE);
  const std::size_t section = manual.find(".SH EXIT STATUS");
  ASSERT_NE(section, std::string::npos);
  const std::string exitStatus = manual.substr(section, manual.find(".SH", section + 1) - section);
  const std::string readme = Text(VELK_SOURCE "/README.md");
  for (const auto& [name, number] : numbers) {
    const std::string text = std::to_string(number);
    EXPECT_NE(exitStatus.find("\n.B " + text + "\n"), std::string::npos) << name << " in velk.1";
    EXPECT_NE(readme.find("\n| " + text + " |"), std::string::npos) << name << " in README.md";
  }
}

} // namespace
