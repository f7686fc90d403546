// The table of graphics modes is the master copy: --graphics takes its names in its order, and
// the README lists each mode with the table's line.
#include "hosts/common/graphics_modes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readme() {
  std::ifstream in(std::string(ORVENKA_SOURCE_DIR) + "/README.md");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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
