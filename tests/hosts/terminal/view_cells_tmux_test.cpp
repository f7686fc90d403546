// The viewer of a recording of eight channels in braille cells, in tmux at 80 x 25 and at
// 100 x 30, an hour of them and a week of noisy ones: every text row as characters, each in a
// row of its own (the object, the span, the axes' labels, the key line from its first key,
// every channel's value, also of both cursors), both warn lines as rows of red cells (also
// where the week's bands cover them), and no cell with a trace colour as its background (a
// solid block of two colours).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "hosts/terminal/colours.h"
#include "platform/monitor_image.h"
#include "support/program_run.h"
#include "support/recording_lines.h"
#include "support/tmux_session.h"

namespace {

// The rows of `pane`.
std::vector<std::string> rowsOf(const std::string& pane) {
  std::vector<std::string> rows;
  std::istringstream in(pane);
  for (std::string row; std::getline(in, row);)
    rows.push_back(row);
  return rows;
}

// Whether `row` holds the eight channels' values whole, each in its cell of ten from the row's
// start: "K1 d.dddd" (`named`), else right-aligned numbers with four decimals.
bool holdsEightValues(const std::string& row, bool named) {
  for (int c = 0; c < 8; ++c) {
    if (row.size() < static_cast<std::size_t>(10 * c + 9)) return false;
    const std::string cell = row.substr(static_cast<std::size_t>(10 * c), 9);
    if (named && cell.substr(0, 3) != "K" + std::to_string(c + 1) + " ") return false;
    const std::string value = cell.substr(cell.find_last_of(' ') + 1);
    if (value.size() < 6 || value[value.size() - 5] != '.' ||
        value.find_first_not_of("+-0123456789.") != std::string::npos)
      return false;
  }
  return true;
}

using testing_support::at2000;

// The foreground and background colours (xterm indices) of each row's visible cells in
// `capture-pane -e` output.
struct RowColours {
  std::set<int> foregrounds;
  std::set<int> backgrounds;
  int redCells = 0;  // characters in the warn lines' red
};
std::vector<RowColours> coloursByRow(const std::string& pane, int red) {
  std::vector<RowColours> rows;
  std::istringstream in(pane);
  std::string line;
  while (std::getline(in, line)) {
    RowColours row;
    int fg = -1, bg = -1;
    std::size_t i = 0;
    while (i < line.size()) {
      if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> p;
        std::istringstream ps(line.substr(i + 2, end - i - 2));
        for (std::string part; std::getline(ps, part, ';');)
          p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
        if (p.empty()) p.push_back(0);
        for (std::size_t k = 0; k < p.size(); ++k) {
          if (p[k] == 0) {
            fg = bg = -1;
          } else if (p[k] == 39) {
            fg = -1;
          } else if (p[k] == 49) {
            bg = -1;
          } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (p[k] == 38 ? fg : bg) = p[k + 2];
            k += 2;
          } else if (p[k] >= 30 && p[k] <= 37) {
            fg = p[k] - 30;
          } else if (p[k] >= 90 && p[k] <= 97) {
            fg = p[k] - 90 + 8;
          } else if (p[k] >= 40 && p[k] <= 47) {
            bg = p[k] - 40;
          } else if (p[k] >= 100 && p[k] <= 107) {
            bg = p[k] - 100 + 8;
          }
        }
        i = end + 1;
        continue;
      }
      if (line[i] != ' ' && fg >= 0) row.foregrounds.insert(fg);
      // A character's first byte (UTF-8 goes on with 10xxxxxx).
      if (line[i] != ' ' && fg == red && (line[i] & 0xC0) != 0x80) ++row.redCells;
      if (bg >= 0) row.backgrounds.insert(bg);
      ++i;
    }
    rows.push_back(row);
  }
  return rows;
}

int xterm(int dosColour) {
  return hosts::xterm256Of(platform::kVgaPalette[static_cast<std::size_t>(dosColour)]);
}

struct CellsCase {
  int columns;
  int rows;
  bool week;  // a week of a sample a minute with wide noise, else an hour of one a second
};

class ViewCells : public testing::TestWithParam<CellsCase> {};

TEST_P(ViewCells, TextsWarnLinesAndTracesKeepTheirCells) {
  if (!testing_support::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const auto [columns, rows, week] = GetParam();
  const testing_support::TempFolder folder("view-cells");
  // Eight noisy channels around the lower warn level and over the upper one; over the week
  // their min/max bands cover both warn levels.
  std::vector<testing_support::RecordingLine> lines;
  const int count = week ? 7 * 24 * 60 : 3600;
  for (int i = 0; i < count; ++i) {
    std::vector<int> q;
    for (int c = 0; c < 8; ++c) {
      q.push_back(week ? 1040 + static_cast<int>(200 * std::sin(i / (600.0 + 180 * c))) +
                             (i * 7919 + c * 104729) % 150
                       : 1000 + static_cast<int>(200 * std::sin(i / (100.0 + 30 * c))) +
                             (i * 7 + c) % 40);
    }
    lines.push_back({at2000(week ? 60 * i : i), q});
  }
  std::ofstream(folder.path() / "rec.csv", std::ios::binary)
      << testing_support::recordingText(lines);
  testing_support::Tmux t;
  t.tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  t.type("cd '" + folder.path().string() +
         "' && TERM=xterm-256color '" ORVENKA_BINARY
         "' --view rec.csv --graphics cells; echo Ende $?");
  t.keys("Enter");
  // The whole pane (the session's helper reads 25 rows): a bounded wait for the key line.
  std::string pane;
  for (int k = 0; k < 500 && pane.find("Hilfe q") == std::string::npos; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pane = t.tmux("capture-pane -p -t t");
  }
  for (const char* text :
       {"Meßobjekt: Akku 700mAh", "K1 K2 K3 K4 K5 K6 K7 K8",
        week ? "01.01.2000 10:00:00 - 08.01.2000 09:59:00  10080 Messungen"
             : "01.01.2000 10:00:00 - 01.01.2000 10:59:59  3600 Messungen",
        week ? "Cursor 04.01.2000 " : "Cursor 01.01.2000 10:30:", "←→ Bild↑↓ +- Zoom"})
    EXPECT_NE(pane.find(text), std::string::npos) << text << "\n" << pane;
  // Each text a row of its own: the object's, the span's, the cursor's, the values' and the
  // key line's rows begin with them; the axes are characters.
  const std::vector<std::string> shown = rowsOf(pane);
  ASSERT_GE(shown.size(), 20u) << pane;
  EXPECT_EQ(shown[0].rfind("Meßobjekt: Akku 700mAh", 0), 0u) << pane;
  EXPECT_EQ(shown[1].rfind("01.01.2000 10:00:00 - ", 0), 0u) << pane;
  EXPECT_EQ(shown[2].rfind("U in V", 0), 0u) << pane;
  EXPECT_NE(shown[3].find("2.0┤"), std::string::npos) << pane;
  EXPECT_NE(pane.find("0.0┤"), std::string::npos) << pane;
  EXPECT_NE(pane.find("└"), std::string::npos) << pane;
  EXPECT_NE(pane.find("─┬─"), std::string::npos) << pane;
  std::size_t cursorRow = 0;
  while (cursorRow < shown.size() && shown[cursorRow].rfind("Cursor ", 0) != 0)
    ++cursorRow;
  ASSERT_LT(cursorRow + 1, shown.size()) << pane;
  EXPECT_TRUE(holdsEightValues(shown[cursorRow + 1], true)) << shown[cursorRow + 1];
  EXPECT_EQ(shown[static_cast<std::size_t>(rows) - 1].rfind("←→ Bild↑↓ +- Zoom", 0), 0u) << pane;
  for (int c = 1; c <= 8; ++c) {
    const std::string name = "K" + std::to_string(c) + " ";
    const std::size_t at = pane.rfind(name);
    EXPECT_NE(at, std::string::npos) << name << "\n" << pane;
    // The value whole: a digit, its point and four decimals.
    if (at != std::string::npos) {
      const std::string value = pane.substr(at + 3, 6);
      EXPECT_TRUE(value.size() == 6 && value[1] == '.' &&
                  value.find_first_not_of("0123456789.") == std::string::npos)
          << name << value;
    }
  }
  const std::string coloured = t.tmux("capture-pane -e -p -t t");
  const std::vector<RowColours> colours = coloursByRow(coloured, xterm(4));
  // Each warn line a row of red over most of the plot's width (some 3 in 4 of the pane's
  // columns), where a trace crosses it or a band covers it as well.
  int redRows = 0;
  for (std::size_t row = 3; row + 6 < colours.size(); ++row)
    redRows += colours[row].redCells >= columns * 3 / 8 ? 1 : 0;
  EXPECT_EQ(redRows, 2) << "both warn lines red\n" << coloured;
  for (std::size_t row = 0; row < colours.size(); ++row) {
    for (const int trace : {9, 10, 11, 12, 13, 2, 3, 14})
      EXPECT_EQ(colours[row].backgrounds.count(xterm(trace)), 0u)
          << "row " << row << " has trace colour " << trace << " as a background";
  }
  // The second cursor: its time and both cursors' values and their differences, each block of
  // eight a row of its own under the times.
  t.keys("m");
  t.type(",,,");
  for (int k = 0; k < 500 && (pane.find(" dt ") == std::string::npos ||
                              pane.find(" dt 0:00:00.00") != std::string::npos);
       ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pane = t.tmux("capture-pane -p -t t");
  }
  const std::vector<std::string> two = rowsOf(pane);
  std::size_t timesRow = 0;
  while (timesRow < two.size() && two[timesRow].rfind("A ", 0) != 0)
    ++timesRow;
  ASSERT_LT(timesRow + 3, two.size()) << pane;
  EXPECT_NE(two[timesRow].find(" B "), std::string::npos) << pane;
  EXPECT_NE(two[timesRow].find(" dt "), std::string::npos) << pane;
  EXPECT_TRUE(holdsEightValues(two[timesRow + 1], true)) << two[timesRow + 1];
  EXPECT_TRUE(holdsEightValues(two[timesRow + 2], false)) << two[timesRow + 2];
  EXPECT_TRUE(holdsEightValues(two[timesRow + 3], false)) << two[timesRow + 3];
  EXPECT_EQ(two[static_cast<std::size_t>(rows) - 1].rfind("←→ Bild↑↓ +- Zoom", 0), 0u) << pane;
  t.keys("q");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ViewCells,
                         testing::Values(CellsCase{80, 25, false}, CellsCase{100, 30, false},
                                         CellsCase{80, 25, true}, CellsCase{100, 30, true}),
                         [](const testing::TestParamInfo<CellsCase>& p) {
                           return std::to_string(p.param.columns) + "x" +
                                  std::to_string(p.param.rows) + (p.param.week ? "_week" : "");
                         });

}  // namespace
