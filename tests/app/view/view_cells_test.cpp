// The view laid out in cells: the text rows of every pane from 80 x 25 on, the plot in the
// cells' dots, and the one colour of each plot cell (a thin trace over a band, the warn lines).
#include "app/view/view_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/view/excursions.h"
#include "app/view/view_drawing.h"
#include "app/view/view_keys.h"
#include "app/view/view_run.h"
#include "platform/cp437.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

namespace {

using testing_support::RecordingLine;

// A row of the picture as UTF-8, its dots as braille (U+2800 + their bits, in any order).
std::string rowText(const platform::CellPicture& p, int row, int from = 0) {
  std::string text;
  for (int column = from; column < p.columns; ++column) {
    const platform::PictureCell& cell = p.at(row, column);
    char bytes[4];
    const std::size_t n = platform::encodeUtf8(cell.c != 0 ? cell.c : U'\u2800' + cell.dots, bytes);
    text.append(bytes, n);
  }
  return text;
}

// A recording of `lines` in a folder of its own, viewed.
struct Viewed {
  testing_support::TempFolder folder;
  app::view::ViewData d;
  Viewed(const char* name, const std::vector<RecordingLine>& lines) : folder(name) {
    const std::string path = (folder.path() / "rec.csv").string();
    std::ofstream(path, std::ios::binary) << testing_support::recordingText(lines);
    EXPECT_TRUE(app::view::openRecording(path, "", d));
  }
};

// An hour of eight channels, a sample a second, each a sine with noise.
std::vector<RecordingLine> eightChannels() {
  std::vector<RecordingLine> lines;
  for (int i = 0; i < 3600; ++i) {
    std::vector<int> q;
    for (int c = 0; c < 8; ++c)
      q.push_back(1000 + static_cast<int>(200 * std::sin(i / (100.0 + 30 * c))) + (i * 7 + c) % 40);
    lines.push_back({testing_support::at2000(i), q});
  }
  return lines;
}

struct PaneCase {
  int columns;
  int rows;
  bool second;  // with the second cursor: three blocks of values
};

class ViewCellRows : public testing::TestWithParam<PaneCase> {};

// Every text stands in a row of its own as characters, whole: the object and the channels'
// names, the span, the Y axis's name and marks, the time axis's labels, the cursor's time, each
// channel's value in every block, the key line from its first key. The plot between them takes
// the rows that are left, in dots.
TEST_P(ViewCellRows, EveryTextIsARowOfCharactersThatFitsThePane) {
  const auto [columns, rows, second] = GetParam();
  const Viewed eight("view-cells", eightChannels());
  const app::view::ViewData& d = eight.d;
  const platform::CellPane pane{columns, rows};
  const int plotColumns = app::view::cellPlotColumns(pane);
  EXPECT_EQ(plotColumns, 2 * (columns - app::view::kAxisCells));
  app::view::ViewState v;
  app::view::showWhole(d, v, plotColumns);
  if (second) v.second = 600;
  platform::CellPicture p;
  app::view::drawCellView(d, v, pane, p);
  ASSERT_EQ(p.columns, columns);
  ASSERT_EQ(p.rows, rows);
  const auto line = [&](int row) { return rowText(p, row); };
  EXPECT_EQ(line(0).rfind("Meßobjekt: Akku 700mAh", 0), 0u) << line(0);
  EXPECT_TRUE(line(0).ends_with("K1 K2 K3 K4 K5 K6 K7 K8 ")) << line(0);
  EXPECT_EQ(line(1).rfind("01.01.2000 10:00:00 - 01.01.2000 10:59:59  3600 Messungen", 0), 0u);
  EXPECT_EQ(line(2).rfind("U in V", 0), 0u) << line(2);
  EXPECT_NE(line(2).find("▼"), std::string::npos) << line(2);
  EXPECT_EQ(line(rows - 1).rfind("←→ Bild↑↓ +- Zoom", 0), 0u) << line(rows - 1);
  // The plot: its rows begin with the Y axis, its cells right of it are dots or blank.
  const app::view::Layout l = app::view::cellLayoutOf(d, v, pane);
  EXPECT_EQ(l.columns(), plotColumns);
  const int top = l.top / platform::kCellDotsDown;
  const int bottom = l.bottom / platform::kCellDotsDown;
  EXPECT_EQ(top, 3);
  EXPECT_NE(line(top).find("2.0┤"), std::string::npos) << line(top);
  EXPECT_NE(line(bottom).find("0.0┤"), std::string::npos) << line(bottom);
  int dotted = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int column = app::view::kAxisCells; column < columns; ++column) {
      const platform::PictureCell& cell = p.at(row, column);
      EXPECT_TRUE(cell.c == 0 || cell.c == U' ') << row << "," << column;
      dotted += cell.c == 0 ? 1 : 0;
    }
  }
  EXPECT_GT(dotted, plotColumns / 2);
  EXPECT_EQ(line(bottom + 1).find("└┬"), 7u) << line(bottom + 1);
  EXPECT_EQ(line(bottom + 2).find("10:00"), 6u) << line(bottom + 2);
  EXPECT_NE(line(bottom + 2).find("10:50"), std::string::npos) << line(bottom + 2);
  // The readout: the time, then each block's values, none cut.
  const int readout = bottom + 3;
  EXPECT_EQ(line(readout).rfind(second ? "A 01.01.2000 10:" : "Cursor 01.01.2000 10:30:", 0), 0u)
      << line(readout);
  const int perRow = std::min(8, (columns + 1) / 10);
  const int valueRows = (8 + perRow - 1) / perRow;
  for (int block = 0; block < (second ? 3 : 1); ++block) {
    for (int ch = 0; ch < 8; ++ch) {
      const std::string text = line(readout + 1 + block * valueRows + ch / perRow);
      const std::string cell = text.substr(static_cast<std::size_t>(10 * (ch % perRow)), 9);
      const std::string value = cell.substr(cell.find_last_of(' ') + 1);
      if (block == 0) {
        EXPECT_EQ(cell.substr(0, 3), "K" + std::to_string(ch + 1) + " ") << text;
      }
      EXPECT_EQ(value.size(), block == 2 ? 7u : 6u) << block << ": " << text;
      EXPECT_EQ(value[value.size() - 5], '.') << text;
    }
  }
  // The message's row is blank, under the readout.
  EXPECT_EQ(readout + 1 + (second ? 3 : 1) * valueRows, rows - 2);
}

INSTANTIATE_TEST_SUITE_P(Panes, ViewCellRows,
                         testing::Values(PaneCase{80, 25, false}, PaneCase{80, 25, true},
                                         PaneCase{100, 30, false}, PaneCase{100, 30, true},
                                         PaneCase{132, 43, true}),
                         [](const testing::TestParamInfo<PaneCase>& p) {
                           return std::to_string(p.param.columns) + "x" +
                                  std::to_string(p.param.rows) + (p.param.second ? "_AB" : "");
                         });

// Values wrap to more rows where a row does not hold all eight, never cut: at 80 columns all
// eight fit in one row, and the cursor's position across the plot is kept from one pane to the
// next.
TEST(ViewCellRows, TheCursorKeepsItsPlaceWhenThePaneChanges) {
  EXPECT_EQ(app::view::rescaledColumn(72, 144, 184), 92);
  EXPECT_EQ(app::view::rescaledColumn(0, 144, 584), 2);
  EXPECT_EQ(app::view::rescaledColumn(143, 144, 584), 581);
  EXPECT_EQ(app::view::rescaledColumn(292, 584, 584), 292);
  EXPECT_EQ(app::view::rescaledColumn(583, 584, 144), 143);
}

// Two channels over one plot: a band of wide noise from 0.5 to 1.5 V over the lower warn line
// and a constant line inside it at 1.2 V. The line keeps its colour in its row of cells over
// the band, the warn line under the band is a row of red cells, and each cell has one colour.
TEST(ViewCellPlot, AThinLineStaysItsColourOverABandAndTheWarnLineStaysRed) {
  std::vector<RecordingLine> lines;
  for (int i = 0; i < 3600; ++i)
    lines.push_back({testing_support::at2000(i), {i % 2 == 0 ? 409 : 1228, 982}});
  const Viewed band("view-cells-band", lines);
  const app::view::ViewData& d = band.d;
  ASSERT_GT(d.rec.size(), 0u);
  const platform::CellPane pane{80, 25};
  app::view::ViewState v;
  app::view::showWhole(d, v, app::view::cellPlotColumns(pane));
  platform::CellPicture p;
  app::view::drawCellView(d, v, pane, p);
  const app::view::Layout l = app::view::cellLayoutOf(d, v, pane);
  const app::view::YRange r = app::view::yRangeOf(d, v);
  const int lineRow = app::view::yOf(l, r, app::view::voltsOf(982)) / platform::kCellDotsDown;
  const int warnRow = app::view::yOf(l, r, d.style.warnMin) / platform::kCellDotsDown;
  const int bandRow = app::view::yOf(l, r, 0.7) / platform::kCellDotsDown;
  ASSERT_NE(lineRow, warnRow);
  int inLine = 0, inWarn = 0, inBand = 0;
  const int across = p.columns - app::view::kAxisCells;
  for (int column = app::view::kAxisCells; column < p.columns; ++column) {
    const platform::PictureCell& a = p.at(lineRow, column);
    inLine += a.c == 0 && a.colour == d.style.colours[1] ? 1 : 0;
    const platform::PictureCell& w = p.at(warnRow, column);
    inWarn += w.c == 0 && w.colour == d.style.warnColour && w.dots != 0 ? 1 : 0;
    const platform::PictureCell& b = p.at(bandRow, column);
    inBand += b.c == 0 && b.colour == d.style.colours[0] && b.dots == 0xFF ? 1 : 0;
  }
  EXPECT_EQ(inLine, across) << app::view::voltsOf(982);
  EXPECT_EQ(inWarn, across);
  EXPECT_EQ(inBand, across);
}

// The help over the whole pane at 80 x 25: every key and mouse action with all its words; the
// statistics over the plot: a row for each channel, whole, beside the Y axis.
TEST(ViewCellPanels, TheHelpAndTheStatisticsAreRowsOfText) {
  Viewed eight("view-cells", eightChannels());
  app::view::ViewData& d = eight.d;
  const platform::CellPane pane{80, 25};
  app::view::ViewState v;
  app::view::showWhole(d, v, app::view::cellPlotColumns(pane));
  v.panel = app::view::ViewState::Panel::Help;
  platform::CellPicture p;
  app::view::drawCellView(d, v, pane, p);
  std::string all;
  for (int row = 0; row < p.rows; ++row)
    all += rowText(p, row) + "\n";
  EXPECT_EQ(all.rfind("Tasten und Maus der Ansicht", 0), 0u) << all;
  EXPECT_EQ(all.find("\u2800"), std::string::npos) << "no dots under the help\n" << all;
  const auto utf8 = [](std::string_view cp437) {
    std::string out;
    for (const char c : cp437) {
      char bytes[4];
      out.append(bytes, platform::encodeUtf8(
                            platform::cp437ToUnicode(static_cast<unsigned char>(c)), bytes));
    }
    return out;
  };
  const auto words = [&](std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in(utf8(text));
    for (std::string word; in >> word;)
      out.push_back(word);
    return out;
  };
  for (const app::view::ViewCommand& k : app::view::viewCommands()) {
    // At the start of a column: of the row, or after a blank.
    EXPECT_TRUE(all.find("\n" + utf8(k.keys) + " ") != std::string::npos ||
                all.find("  " + utf8(k.keys) + " ") != std::string::npos)
        << utf8(k.keys) << "\n"
        << all;
    for (const std::string& word : words(k.does))
      EXPECT_NE(all.find(word), std::string::npos) << word << "\n" << all;
  }
  for (const app::view::ViewPointerAction& a : app::view::viewPointerActions()) {
    EXPECT_NE(all.find(utf8(a.what)), std::string::npos) << utf8(a.what) << "\n" << all;
    for (const std::string& word : words(a.does))
      EXPECT_NE(all.find(word), std::string::npos) << word << "\n" << all;
  }
  d.sums.build(d.rec, d.gapLimit, app::view::warnBoundsOf(d.style));
  v.panel = app::view::ViewState::Panel::Statistics;
  v.second = 600;
  app::view::drawCellView(d, v, pane, p);
  const app::view::Layout l = app::view::cellLayoutOf(d, v, pane);
  const int top = l.top / platform::kCellDotsDown;
  EXPECT_EQ(rowText(p, top, app::view::kAxisCells)
                .rfind("Bereich A-B 01.01.2000 10:10:00.00 - 10:30:12.00", 0),
            0u)
      << rowText(p, top);
  for (int ch = 0; ch < 8; ++ch) {
    const std::string row = rowText(p, top + 3 + ch, app::view::kAxisCells);
    EXPECT_EQ(row.rfind("K" + std::to_string(ch + 1) + "   0.", 0), 0u) << row;
    // Minimum, maximum, mean, RMS, slope and the two times: seven numbers.
    std::istringstream in(row.substr(row.find('K')));
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
      fields.push_back(field);
    EXPECT_EQ(fields.size(), 8u) << row;
  }
}

// Across the change to winter time the row over the plot names the offset before and the new
// one from its column on; the times of both cursors with their offsets are wider than 80
// columns and wrap to a second row, whole, the values under them.
TEST(ViewCellRows, TheOffsetsAcrossAChangeOfTheClocksAndAWrappedReadout) {
  const Viewed dst("view-cells-dst", testing_support::acrossTheChangeToWinterTime());
  const app::view::ViewData& d = dst.d;
  ASSERT_GT(d.rec.size(), 0u);
  const platform::CellPane pane{80, 25};
  app::view::ViewState v;
  app::view::showWhole(d, v, app::view::cellPlotColumns(pane));
  v.second = 40;
  v.pinned = 200;
  platform::CellPicture p;
  app::view::drawCellView(d, v, pane, p);
  const std::string over = rowText(p, 2, app::view::kAxisCells);
  EXPECT_EQ(over.rfind("UTC+02:00", 0), 0u) << over;
  const std::size_t change = over.find("UTC+01:00");
  ASSERT_NE(change, std::string::npos) << over;
  // The change an hour into four: a quarter across the plot's 72 cells.
  EXPECT_NEAR(static_cast<double>(change), 18.0, 2.0) << over;
  const app::view::Layout l = app::view::cellLayoutOf(d, v, pane);
  const int readout = l.bottom / platform::kCellDotsDown + 3;
  EXPECT_EQ(rowText(p, readout)
                .rfind("A 29.10.2000 04:20:00.00 UTC+01:00 B 29.10.2000 "
                       "02:40:00.00 UTC+02:00 ",
                       0),
            0u)
      << rowText(p, readout);
  EXPECT_EQ(rowText(p, readout + 1).rfind("dt -2:40:00.00 ", 0), 0u) << rowText(p, readout + 1);
  EXPECT_EQ(rowText(p, readout + 2).rfind("K1 0.", 0), 0u) << rowText(p, readout + 2);
  EXPECT_EQ(rowText(p, readout + 3).find_first_not_of(' '), 3u) << rowText(p, readout + 3);
  EXPECT_EQ(rowText(p, readout + 4).find_first_not_of(' '), 2u) << rowText(p, readout + 4);
  EXPECT_EQ(rowText(p, p.rows - 1).rfind("←→", 0), 0u);
}

}  // namespace
