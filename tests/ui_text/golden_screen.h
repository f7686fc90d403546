// Golden text screens: the 25 rows as UTF-8 (NAME.txt) and their attribute bytes (NAME.attr),
// in the format of the headless snapshot files, kept under tests/ui_text/golden.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "support/machine_fixture.h"

namespace testing_support {

// The text screen in the snapshot forms, one entry per row.
inline std::vector<std::string> screenRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= platform::TextScreen::kRows; ++row)
    rows.push_back(rowText(row));
  return rows;
}

inline std::vector<std::string> attributeRows() {
  std::vector<std::string> rows;
  const platform::TextScreen& screen = platform::machine().screen;
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", screen.cell(column, row).attribute());
      if (column > 1) line += ' ';
      line += hex;
    }
    rows.push_back(line);
  }
  return rows;
}

inline std::vector<std::string> readLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

inline void writeLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines)
    out << line << '\n';
}

// Compares the text screen, text and colours, with tests/ui_text/golden/NAME.{txt,attr}, naming
// every row that differs. With ORVENKA_UPDATE_GOLDEN set and `update`, writes the files instead
// and skips the test: a comparison with what was just written could not fail (look at the files
// before committing). Checks that only reuse another test's golden pass false.
inline void expectGoldenScreen(const std::string& name, bool update = true) {
  const std::filesystem::path dir =
      std::filesystem::path(ORVENKA_SOURCE_DIR) / "tests" / "ui_text" / "golden";
  const std::vector<std::string> text = screenRows();
  const std::vector<std::string> attributes = attributeRows();
  if (update && std::getenv("ORVENKA_UPDATE_GOLDEN")) {
    writeLines(dir / (name + ".txt"), text);
    writeLines(dir / (name + ".attr"), attributes);
    GTEST_SKIP() << "golden updated: " << name;
  }
  const std::vector<std::string> goldenText = readLines(dir / (name + ".txt"));
  const std::vector<std::string> goldenAttributes = readLines(dir / (name + ".attr"));
  ASSERT_EQ(goldenText.size(), text.size()) << "golden text of " << name;
  ASSERT_EQ(goldenAttributes.size(), attributes.size()) << "golden attributes of " << name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(text[i], goldenText[i]) << name << ": text of row " << i + 1;
    EXPECT_EQ(attributes[i], goldenAttributes[i]) << name << ": colours of row " << i + 1;
  }
}

}  // namespace testing_support
