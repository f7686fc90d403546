// The table of graphics modes is the master copy: --graphics takes its names in its order, and
// the README lists each mode with the table's line.
#include "hosts/common/graphics_modes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string source(const char* path) {
  std::ifstream in(std::string(ORVENKA_SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string readme() {
  return source("README.md");
}

TEST(GraphicsModes, TheReadmeListsEveryModeWithItsLineInTheTablesOrder) {
  const std::string text = readme();
  ASSERT_FALSE(text.empty());
  std::size_t after = 0;
  for (const hosts::GraphicsModeRow& row : hosts::kGraphicsModes) {
    const std::string item = "  - " + std::string(row.readme) + "\n";
    const std::size_t at = text.find(item, after);
    EXPECT_NE(at, std::string::npos) << row.name << ": the README lacks\n" << item;
    if (at != std::string::npos) after = at;
    EXPECT_EQ(row.readme.substr(0, row.name.size() + 2), "`" + std::string(row.name) + "`")
        << row.name;
  }
  EXPECT_NE(text.find("--graphics " + hosts::graphicsModeNames("|")), std::string::npos);
  // The row of the options table, its bars escaped for the table.
  EXPECT_NE(text.find("| `--graphics " + hosts::graphicsModeNames("\\|") + "` |"),
            std::string::npos);
}

// The manual page's SYNOPSIS names the choices as the usage does (its OPTIONS item is held to
// --help by manual_page.options_match_help).
TEST(GraphicsModes, TheManualPagesSynopsisNamesEveryMode) {
  const std::string page = source("docs/orvenka.1");
  ASSERT_FALSE(page.empty());
  EXPECT_NE(page.find(".OP \\-\\-graphics " + hosts::graphicsModeNames("|") + "\n"),
            std::string::npos);
}

TEST(GraphicsModes, EachNameFindsItsRow) {
  for (const hosts::GraphicsModeRow& row : hosts::kGraphicsModes) {
    EXPECT_EQ(hosts::graphicsModeNamed(row.name), row.mode) << row.name;
    EXPECT_EQ(&hosts::graphicsModeRow(row.mode), &row) << row.name;
  }
  EXPECT_EQ(hosts::graphicsModeNamed("Sixel"), std::nullopt);
  EXPECT_EQ(hosts::graphicsModeNames("|"), "auto|kitty|sixel|cells|blocks");
  EXPECT_EQ(hosts::kGraphicsChoices, hosts::graphicsModeNames("|"));
}

}  // namespace
