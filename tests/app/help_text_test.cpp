// The help: every option of the usage explained, each one the parser takes, the command keys,
// and all of it fits a terminal of 80 columns.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "records/command_keys.h"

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
      EXPECT_TRUE(name == "-h" || usage.count(name) == 1)
          << name << " is explained but not in the usage: give its row a usageRank";
      ++explained;
    }
  }
  EXPECT_EQ(explained, static_cast<int>(usage.size()) + 1);  // and -h
}

TEST(HelpText, NamesEveryCommandKeyAndFitsEightyColumns) {
  const std::string help = app::helpText();
  for (const CommandKey& k : commandKeys()) {
    const std::string key = "Alt-" + std::string(1, static_cast<char>(k.letter - 'a' + 'A'));
    EXPECT_NE(help.find(key + " " + std::string(k.help)), std::string::npos) << key;
  }
  EXPECT_NE(help.find("Esc"), std::string::npos);
  // The key lines built from the table, as they have always read.
  EXPECT_NE(help.find("Tasten im Programm (Alt und der rote Buchstabe; jede gilt auch ohne ihr "
                      "Menü):\n"
                      "  Alt-D Datei: Alt-P Speichern, Alt-L Laden, Alt-B Beenden    Alt-O "
                      "Optionen\n"
                      "  Alt-S Start: Alt-E Neu, Alt-W Weiter, Alt-T Stop\n"
                      "  Alt-A Anzeige: Alt-G Diagramm, Alt-N Analog                 Alt-I Info\n"
                      "  Alt-X oder - beendet das Programm; Esc nimmt ein Menü oder eine Seite "
                      "weg\n\n"),
            std::string::npos)
      << help;
  std::istringstream lines(std::string(app::usageText()) + help);
  std::string line;
  while (std::getline(lines, line))
    EXPECT_LE(columns(line), 80u) << line;
}

// The README shows the usage as the program prints it.
TEST(HelpText, TheReadmesUsageBlockIsTheUsage) {
  std::ifstream in(std::string(ORVENKA_SOURCE_DIR) + "/README.md", std::ios::binary);
  const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t section = readme.find("\n## Command line\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t begin = readme.find("```\n", section);
  ASSERT_NE(begin, std::string::npos);
  const std::size_t end = readme.find("```\n", begin + 4);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(readme.substr(begin + 4, end - begin - 4), app::usageText())
      << "README.md's usage block under \"## Command line\" is not what the program prints";
}

}  // namespace
