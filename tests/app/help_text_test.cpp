// The help: every option of the usage explained, each one the parser takes, the command keys,
// and all of it fits a terminal of 80 columns.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "app/command_line.h"

namespace {

// The option names ("--display") in a text.
std::set<std::string> optionNames(const std::string& text) {
  std::set<std::string> names;
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '-'))
      ++end;
    if (end > at + 2) names.insert(text.substr(at, end - at));
    at = end - 2;
  }
  return names;
}

// Characters of a UTF-8 line (the help has no wide ones).
std::size_t columns(const std::string& line) {
  std::size_t n = 0;
  for (const char c : line)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

TEST(HelpText, EveryOptionOfTheUsageHasItsOwnLineAndTheParserTakesIt) {
  const std::string help = app::helpText();
  const std::set<std::string> usage = optionNames(app::usageText());
  ASSERT_GE(usage.size(), 9u);
  for (const std::string& name : usage) {
    EXPECT_NE(help.find("\n  " + name), std::string::npos) << name << " is not explained";
  }
  // The explained names ("  --help, -h" lines) are the parser's.
  std::istringstream lines(help);
  std::string line;
  int explained = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("  -", 0) != 0) continue;
    std::istringstream names(line);
    std::string name;
    while (names >> name && name[0] == '-') {
      if (name.back() == ',') name.pop_back();
      const char* argv[] = {"orvenka", name.c_str()};
      app::CommandLine cl;
      std::string error;
      app::parseCommandLine(2, argv, cl, error);
      EXPECT_EQ(error.rfind("unbekannte Option", 0), std::string::npos) << name << ": " << error;
      ++explained;
    }
  }
  EXPECT_EQ(explained, static_cast<int>(usage.size()) + 1);  // and -h
}

TEST(HelpText, NamesEveryCommandKeyAndFitsEightyColumns) {
  const std::string help = app::helpText();
  for (const char* key : {"Alt-D", "Alt-P", "Alt-L", "Alt-B", "Alt-O", "Alt-S", "Alt-E", "Alt-W",
                          "Alt-T", "Alt-A", "Alt-G", "Alt-N", "Alt-I", "Alt-X", "Esc"}) {
    EXPECT_NE(help.find(key), std::string::npos) << key;
  }
  std::istringstream lines(std::string(app::usageText()) + help);
  std::string line;
  while (std::getline(lines, line))
    EXPECT_LE(columns(line), 80u) << line;
}

}  // namespace
