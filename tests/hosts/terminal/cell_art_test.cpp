// The diagram as line art in cells: every lit pixel of known surfaces lights its dot, the warn
// lines stay red along their rows, the axes stay lit and every trace keeps its colour, in each
// set of symbols and at 80 x 25 as at a larger terminal; frames after the first rework only the
// cells whose pixels changed and come out as a whole frame would.
#include "hosts/terminal/cell_art.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "diagram/diagram_frame.h"
#include "diagram/trace_plot.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/machine_fixture.h"
#include "ui_text/graphics_menus.h"

namespace {

using hosts::ArtCell;
using hosts::CellArea;
using hosts::CellSymbols;
using hosts::nameOf;
using platform::PixelSurface;

constexpr CellSymbols kAllSymbols[] = {CellSymbols::Braille, CellSymbols::HalfBlocks};

// The dot of `count` dots across `size` pixels whose span holds pixel `p` (spans start at
// dot * size / count, as the renderer cuts them).
int dotOf(int p, int count, int size) {
  int d = p * count / size;
  while (d + 1 < count && (d + 1) * size / count <= p)
    ++d;
  while (d > 0 && d * size / count > p)
    --d;
  return d;
}

// Whether the symbol of `cell` shows dot (column, row) of its grid lit, read back from the
// character (half blocks: the half's colour is not black).
bool dotLit(const ArtCell& cell, CellSymbols symbols, int column, int row) {
  const char32_t c = cell.c;
  const int bit = row * 2 + column;
  switch (symbols) {
    case CellSymbols::Braille: {
      static constexpr int kDotBit[8] = {0, 3, 1, 4, 2, 5, 6, 7};
      return c >= 0x2800 && c <= 0x28FF && ((c - 0x2800) >> kDotBit[bit] & 1u) != 0;
    }
    case CellSymbols::HalfBlocks:
      break;
  }
  const int top = c == U'\u2580' ? cell.foreground : cell.background;
  return (row == 0 ? top : cell.background) != 0;
}

// The colour a lit dot shows in (half blocks: the colour of its half).
int dotColour(const ArtCell& cell, CellSymbols symbols, int row) {
  if (symbols != CellSymbols::HalfBlocks) return cell.foreground;
  return row == 0 && cell.c == U'\u2580' ? cell.foreground : cell.background;
}

struct Frame {
  CellArea area;
  std::vector<ArtCell> cells;
  std::shared_ptr<hosts::CellArt> art;
  const ArtCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row * area.columns + column)];
  }
  // The characters of the texts in a row, blanks between them (UTF-8).
  std::string textOfRow(int row) const {
    std::string text;
    for (int column = 0; column < area.columns; ++column) {
      const char32_t c = art->isText(row, column) ? at(row, column).c : U' ';
      char utf8[4];
      text.append(utf8, platform::encodeUtf8(c, utf8));
    }
    return text;
  }
};

Frame renderWhole(const PixelSurface& surface, int rows, int columns, CellSymbols symbols) {
  Frame f;
  f.area = hosts::surfaceArea(rows, columns, hosts::dotGridOf(symbols));
  f.art = std::make_shared<hosts::CellArt>();
  std::vector<int> changed;
  f.art->render(surface, f.area, symbols, true, changed);
  for (int row = 0; row < f.area.rows; ++row) {
    for (int column = 0; column < f.area.columns; ++column)
      f.cells.push_back(f.art->cell(row, column));
  }
  return f;
}

class CellArtOfDiagrams : public testing_support::MachineTest {
 protected:
  void openDiagram(int channels, double warnMin = 1.0, double warnMax = 1.45) {
    setDefaults();
    settings.displayMode = "D";
    settings.channelCount = static_cast<std::int16_t>(channels);
    settings.warnMin = warnMin;
    settings.warnMax = warnMax;
    drawDiagramFrame();
  }
  // 400 samples of each channel: channel n waves about its own level, two cell rows (at 80 x 25)
  // from the next and from the warn lines at 1.0 and 1.45 V.
  void plotTraces(int channels) {
    static constexpr double kLevels[8] = {0.15, 0.35, 0.55, 0.75, 1.22, 1.7, 1.85, 2.0};
    for (int k = 0; k < 400; ++k) {
      sampleNo = static_cast<std::int16_t>(sampleNo + 1);
      for (int n = 1; n <= channels; ++n) {
        channelTable[n].value = kLevels[n - 1] + 0.04 * std::sin(k / (6.0 + n));
        plotChannel(static_cast<std::uint8_t>(n));
      }
    }
  }
  const PixelSurface& surface() { return platform::machine().surface; }

  // Texts every diagram has, by the row of their middle pixel: the labels at y 20 and the
  // axis's name at y 472.
  static std::vector<std::pair<int, std::string>> expectedTexts(const Frame&, int dotRows,
                                                                int rowsPerCell) {
    const auto rowOf = [&](int y) {
      return dotOf(y, dotRows, PixelSurface::kHeight) / rowsPerCell;
    };
    return {{rowOf(24), "Meßobjekt:"}, {rowOf(476), "t in"}};
  }

  // Every rule on the cells of the surface as it stands, in every set of symbols, at 80 x 25
  // and at 200 x 60.
  void expectLineArtKeepsEverything(const std::string& what, const std::vector<int>& warnYs,
                                    const std::set<int>& traceColours) {
    const PixelSurface& s = surface();
    for (const CellSymbols symbols : kAllSymbols) {
      for (const auto& size : {std::pair{25, 80}, std::pair{60, 200}}) {
        const Frame f = renderWhole(s, size.first, size.second, symbols);
        const hosts::DotGrid grid = hosts::dotGridOf(symbols);
        const int dotColumns = f.area.columns * grid.columns;
        const int dotRows = f.area.rows * grid.rows;
        const std::string where = what + ", " + nameOf(symbols) + " at " +
                                  std::to_string(size.second) + "x" + std::to_string(size.first);
        // Every lit pixel lights its dot in a colour, or is part of a text shown as characters.
        int lost = 0;
        std::set<int> shownColours;
        for (int y = 0; y < PixelSurface::kHeight; ++y) {
          const int dy = dotOf(y, dotRows, PixelSurface::kHeight);
          for (int x = 0; x < PixelSurface::kWidth; ++x) {
            const int dx = dotOf(x, dotColumns, PixelSurface::kWidth);
            const ArtCell& cell = f.at(dy / grid.rows, dx / grid.columns);
            if (s.pixel(x, y) == 0 || f.art->isTextPixel(x, y)) continue;
            // A character wins its cell: a line through it goes on beside it.
            if (f.art->isText(dy / grid.rows, dx / grid.columns)) continue;
            // A lit dot shows in the cell's one colour (half blocks: its half's).
            const int shown = dotLit(cell, symbols, dx % grid.columns, dy % grid.rows)
                                  ? dotColour(cell, symbols, dy % grid.rows)
                                  : cell.background;
            if (shown == 0) ++lost;
            shownColours.insert(shown);
          }
        }
        EXPECT_EQ(lost, 0) << where;
        // Every glyph shown shows as its character in the colour it was drawn in, in the row of
        // its middle.
        for (const auto& [key, glyph] : f.art->texts().glyphs()) {
          if (!f.art->isShownGlyph(key)) continue;  // a stroke found alone stays line art
          // Never reversed by a line under it; where another text row shares its cell row, in
          // the row beside it.
          const int middle = dotOf(glyph.y + 4, dotRows, PixelSurface::kHeight) / grid.rows;
          bool shown = false;
          int row = middle;
          for (const int r : {middle, middle - 1, middle + 1}) {
            if (r < 0 || r >= f.area.rows || shown) continue;
            for (int column = 0; column < f.area.columns && !shown; ++column) {
              const ArtCell& cell = f.at(r, column);
              shown = f.art->isText(r, column) && cell.c == platform::cp437ToUnicode(glyph.code) &&
                      cell.foreground == glyph.colour && cell.background == glyph.background;
              if (shown) row = r;
            }
          }
          EXPECT_TRUE(shown) << where << ": glyph " << int{glyph.code} << " at " << glyph.x << ","
                             << glyph.y << " in \"" << f.textOfRow(row) << "\"";
        }
        for (const auto& [row, text] : expectedTexts(f, dotRows, grid.rows)) {
          EXPECT_NE(f.textOfRow(row).find(text), std::string::npos)
              << where << ": row " << row << " lacks \"" << text << "\": \"" << f.textOfRow(row)
              << "\"";
        }
        for (const int colour : traceColours)
          EXPECT_EQ(shownColours.count(colour), 1u) << where << ": colour " << colour;
        // The warn lines are red along their rows (a trace may take a cell it crosses).
        for (const int y : warnYs) {
          const int dy = dotOf(y, dotRows, PixelSurface::kHeight);
          const int first = dotOf(40, dotColumns, PixelSurface::kWidth) / grid.columns;
          const int last = dotOf(620, dotColumns, PixelSurface::kWidth) / grid.columns;
          int red = 0;
          for (int column = first; column <= last; ++column) {
            const ArtCell& cell = f.at(dy / grid.rows, column);
            if (f.art->isText(dy / grid.rows, column) ||
                (dotLit(cell, symbols, 0, dy % grid.rows) &&
                 dotColour(cell, symbols, dy % grid.rows) == 4))
              ++red;
          }
          EXPECT_GE(red * 10, (last - first + 1) * 8) << where << ": warn line at y " << y;
        }
        // The axes are lit all along.
        const int axisColumn = dotOf(30, dotColumns, PixelSurface::kWidth);
        for (int y = 40; y <= 450; ++y) {
          const int dy = dotOf(y, dotRows, PixelSurface::kHeight);
          const ArtCell& cell = f.at(dy / grid.rows, axisColumn / grid.columns);
          ASSERT_TRUE(f.art->isText(dy / grid.rows, axisColumn / grid.columns) ||
                      dotLit(cell, symbols, axisColumn % grid.columns, dy % grid.rows))
              << where << ": Y axis at y " << y;
        }
      }
    }
  }
};

TEST_F(CellArtOfDiagrams, TheDefaultDiagramKeepsItsAxesWarnLinesAndTexts) {
  openDiagram(1);
  // Warn lines at 1.0 and 1.45 V, 200 pixels a volt above y 450; axes and texts in white.
  expectLineArtKeepsEverything("default diagram", {250, 160}, {4, 15});
}

TEST_F(CellArtOfDiagrams, EightTracesKeepTheirColours) {
  openDiagram(8);
  plotTraces(8);
  std::set<int> colours{4, 15};
  for (int n = 1; n <= 8; ++n)
    colours.insert(channelTable[n].traceColour);
  ASSERT_EQ(colours.size(), 10u);
  expectLineArtKeepsEverything("8 traces", {250, 160}, colours);
}

TEST_F(CellArtOfDiagrams, BothWarnLinesStayRedWhereverTheyLie) {
  // Low and high, and two lines close together (6 pixels apart: often one cell row).
  openDiagram(1, 0.2, 2.1);
  expectLineArtKeepsEverything("warn lines 0.2 and 2.1 V", {410, 30}, {4, 15});
  openDiagram(1, 1.2, 1.23);
  expectLineArtKeepsEverything("warn lines 1.2 and 1.23 V", {210, 204}, {4, 15});
}

// A trace that shares cells with a warn line stays in its own colour there, never under a
// red band, and the line stays red on the cells beside it: channel 1 at 1.42 V, 6 pixels under
// the 1.45 V line, and a trace rising through both lines.
TEST_F(CellArtOfDiagrams, AWarnLineNeverHidesATraceThatSharesItsCells) {
  struct Case {
    const char* what;
    double (*volts)(int k);
  };
  const Case cases[] = {
      {"1.42 V under the 1.45 V line", [](int) { return 1.42; }},
      {"rising through both lines", [](int k) { return 0.5 + k * 0.01; }},
  };
  for (const Case& c : cases) {
    openDiagram(1);
    for (int k = 0; k < 200; ++k) {
      sampleNo = static_cast<std::int16_t>(sampleNo + 1);
      channelTable[1].value = c.volts(k);
      plotChannel(1);
    }
    const int trace = channelTable[1].traceColour;
    const PixelSurface& s = surface();
    for (const CellSymbols symbols : kAllSymbols) {
      for (const auto& size : {std::pair{25, 80}, std::pair{30, 100}}) {
        const Frame f = renderWhole(s, size.first, size.second, symbols);
        const hosts::DotGrid grid = hosts::dotGridOf(symbols);
        const std::string where = std::string(c.what) + ", " + nameOf(symbols) + " at " +
                                  std::to_string(size.second) + "x" + std::to_string(size.first);
        int shared = 0;
        for (int row = 0; row < f.area.rows; ++row) {
          for (int column = 0; column < f.area.columns; ++column) {
            // The cell's pixels: the trace's and the warn line's.
            const int x0 = column * PixelSurface::kWidth / f.area.columns;
            const int x1 = (column + 1) * PixelSurface::kWidth / f.area.columns;
            const int y0 = row * PixelSurface::kHeight / f.area.rows;
            const int y1 = (row + 1) * PixelSurface::kHeight / f.area.rows;
            bool hasTrace = false;
            bool hasLine = false;
            for (int y = y0; y < y1; ++y) {
              for (int x = x0; x < x1; ++x) {
                hasTrace = hasTrace || s.pixel(x, y) == trace;
                hasLine = hasLine || s.pixel(x, y) == 4;
              }
            }
            if (!hasTrace || !hasLine || f.art->isText(row, column)) continue;
            ++shared;
            const ArtCell& cell = f.at(row, column);
            // The trace's colour shows (in some half for half blocks), and no red band.
            bool traceShows = false;
            for (int r = 0; r < grid.rows; ++r)
              traceShows = traceShows || dotColour(cell, symbols, r) == trace;
            EXPECT_TRUE(traceShows) << where << ": row " << row << " column " << column;
            if (symbols != CellSymbols::HalfBlocks) {
              EXPECT_EQ(cell.background, 0) << where << ": row " << row << " column " << column;
            }
          }
        }
        EXPECT_GT(shared, 0) << where << ": the trace shares no cell with a line";
        // Past the trace's end (x 230) the 1.45 V line is red again.
        const int lineRow = dotOf(160, f.area.rows * grid.rows, PixelSurface::kHeight);
        const int beyond = dotOf(400, f.area.columns * grid.columns, PixelSurface::kWidth);
        const ArtCell& after = f.at(lineRow / grid.rows, beyond / grid.columns);
        EXPECT_TRUE(dotLit(after, symbols, 0, lineRow % grid.rows) &&
                    dotColour(after, symbols, lineRow % grid.rows) == 4)
            << where;
      }
    }
  }
}

// Eight channels in the moments that share cells the most, at 80 x 25 and 100 x 30: both warn
// lines keep red cells (where traces cover a line, its red goes on at the edge of the cell
// beside), no cell paints a trace's colour as its background, and the texts stay characters.
TEST_F(CellArtOfDiagrams, EightChannelsKeepBothWarnLinesRedAndOneColourACell) {
  struct Moment {
    const char* what;
    double (*volts)(int n, int k);
  };
  const Moment moments[] = {
      {"noise on the 1.0 V warn line",
       [](int n, int k) { return 1.0 + 0.03 * std::sin(k * 1.7 + n); }},
      {"traces crossing both lines",
       [](int n, int k) { return n % 2 ? 0.2 + 0.005 * k : 2.2 - 0.005 * k; }},
      {"all at one level", [](int, int) { return 1.2; }},
      {"all on the 1.45 V line", [](int, int) { return 1.45; }},
  };
  for (const Moment& m : moments) {
    openDiagram(8);
    drawGraphicsMenuBar();
    for (int k = 0; k < 400; ++k) {
      sampleNo = static_cast<std::int16_t>(sampleNo + 1);
      for (int n = 1; n <= 8; ++n) {
        channelTable[n].value = m.volts(n, k);
        plotChannel(static_cast<std::uint8_t>(n));
      }
    }
    const PixelSurface& s = surface();
    for (const auto& size : {std::pair{25, 80}, std::pair{30, 100}}) {
      const Frame f = renderWhole(s, size.first, size.second, CellSymbols::Braille);
      const std::string where = std::string(m.what) + " at " + std::to_string(size.second) + "x" +
                                std::to_string(size.first);
      const int dotRows = f.area.rows * 4;
      for (const int y : {250, 160}) {
        const int row = dotOf(y, dotRows, PixelSurface::kHeight) / 4;
        // Along the traces (x 31 to 430), in the line's cell row or the rows beside it.
        const int first = dotOf(40, f.area.columns * 2, PixelSurface::kWidth) / 2;
        const int last = dotOf(420, f.area.columns * 2, PixelSurface::kWidth) / 2;
        int red = 0;
        for (int column = first; column <= last; ++column) {
          bool shows = false;
          for (int r = row - 1; r <= row + 1; ++r) {
            const ArtCell& cell = f.at(r, column);
            shows =
                shows || (!f.art->isText(r, column) && cell.foreground == 4 && cell.c > U'\u2800');
          }
          if (shows) ++red;
        }
        EXPECT_GE(red * 2, last - first + 1) << where << ": warn line at y " << y;
      }
      for (int row = 0; row < f.area.rows; ++row) {
        for (int column = 0; column < f.area.columns; ++column) {
          const ArtCell& cell = f.at(row, column);
          const int background = cell.background;
          // Only a text's own ground (the menu bar's white) is a background.
          EXPECT_TRUE(background == 0 || (f.art->isText(row, column) && background == 15))
              << where << ": row " << row << " column " << column << " on " << background;
        }
      }
      EXPECT_NE(f.textOfRow(0).find("Datei"), std::string::npos) << where;
      EXPECT_NE(f.textOfRow(1).find("K1K2K3K4K5K6K7K8"), std::string::npos) << where;
      for (const auto& [row, text] : expectedTexts(f, dotRows, 4)) {
        EXPECT_NE(f.textOfRow(row).find(text), std::string::npos)
            << where << ": row " << row << " lacks \"" << text << "\": \"" << f.textOfRow(row)
            << "\"";
      }
    }
  }
}

// The cell column of byte `at` of a row's UTF-8 text.
int columnAt(const std::string& utf8, std::size_t at) {
  int column = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

// The texts of a running diagram at 80 x 25 and 100 x 30 as characters: the menu bar's words
// black and red on white, the legend's K1 to K8 each in its trace's colour, the axis's numbers
// and the status line in rows of their own.
TEST_F(CellArtOfDiagrams, EveryTextKeepsItsCharactersColoursAndRow) {
  for (const char* unit : {"h", "m"}) {
    openDiagram(8);
    settings.xUnit = unit;
    drawDiagramFrame();
    drawGraphicsMenuBar();
    // A run's status line at its longest: the start's time before it, a number of three digits.
    startText = "Start: 12:34:56,78";
    sampleNo = 995;
    for (int k = 0; k < 3; ++k) {
      for (int n = 1; n <= 8; ++n)
        channelTable[n].value = 0.2 * n;
      plotSample();
    }
    const PixelSurface& s = surface();
    for (const CellSymbols symbols : kAllSymbols) {
      for (const auto& size : {std::pair{25, 80}, std::pair{30, 100}, std::pair{43, 132}}) {
        const Frame f = renderWhole(s, size.first, size.second, symbols);
        const std::string where = std::string(nameOf(symbols)) + ", unit " + unit + " at " +
                                  std::to_string(size.second) + "x" + std::to_string(size.first);
        const std::string menu = f.textOfRow(0);
        for (const char* word : {"Datei", "Option", "Start", "Analog", "Info"})
          EXPECT_NE(menu.find(word), std::string::npos) << where << ": \"" << menu << "\"";
        // "S" of Start in red, "tart" in black, both on the bar's white.
        const std::size_t start = menu.find("Start");
        ASSERT_NE(start, std::string::npos) << where;
        const int startColumn = columnAt(menu, start);
        EXPECT_EQ(f.at(0, startColumn).foreground, 4) << where;
        EXPECT_EQ(f.at(0, startColumn + 1).foreground, 0) << where;
        EXPECT_EQ(f.at(0, startColumn + 1).background, 15) << where;
        // The legend: each label in the colour of its trace.
        int legendRow = 1;  // the labels' row: 1 at 80 x 25 and 100 x 30
        while (legendRow < 4 && f.textOfRow(legendRow).find("K1") == std::string::npos)
          ++legendRow;
        const std::string labels = f.textOfRow(legendRow);
        // K1 to K8 in order, side by side where the cells are coarse (80 x 25, 100 x 30), each
        // in the colour of its trace.
        if (f.area.columns <= 80) {
          EXPECT_NE(labels.find("K1K2K3K4K5K6K7K8"), std::string::npos)
              << where << ": \"" << labels << "\"";
        }
        std::size_t at = 0;
        for (int n = 1; n <= 8; ++n) {
          at = labels.find("K" + std::to_string(n), at);
          ASSERT_NE(at, std::string::npos) << where << ": K" << n << " in \"" << labels << "\"";
          for (const int c : {0, 1}) {
            EXPECT_EQ(f.at(legendRow, columnAt(labels, at) + c).foreground,
                      channelTable[n].traceColour)
                << where << ": K" << n;
          }
        }
        // The status line and the axis's numbers, each in a row of its own, and no character on
        // a lit background.
        int statusRow = -1;
        int numbersRow = -1;
        for (int row = 0; row < f.area.rows; ++row) {
          const std::string text = f.textOfRow(row);
          if (text.find("Zeit:") != std::string::npos) statusRow = row;
          std::string compact;  // the row's characters without the blanks between them
          for (const char c : text)
            if (c != ' ') compact += c;
          if (compact.rfind("123456789", 0) == 0) numbersRow = row;
          for (int column = 0; column < f.area.columns; ++column) {
            if (f.art->isText(row, column) && row > 0) {
              EXPECT_EQ(f.at(row, column).background, 0) << where << ": row " << row;
            }
          }
        }
        EXPECT_GE(statusRow, 0) << where;
        EXPECT_GE(numbersRow, 0) << where;
        EXPECT_NE(statusRow, numbersRow) << where;
        if (statusRow >= 0) {
          const std::string status = f.textOfRow(statusRow);
          // Whole, and apart: the start, the time, the number and the axis's name.
          EXPECT_NE(status.find("Start: 12:34:56,78"), std::string::npos)
              << where << ": \"" << status << "\"";
          EXPECT_NE(status.find("Nr: 997 "), std::string::npos)
              << where << ": \"" << status << "\"";
          const std::size_t axis = status.find(" t in");
          EXPECT_NE(axis, std::string::npos) << where << ": \"" << status << "\"";
          EXPECT_NE(status.find(unit[0] == 'h' ? " h" : " min", axis + 5), std::string::npos)
              << where << ": \"" << status << "\"";
        }
      }
    }
  }
}

TEST_F(CellArtOfDiagrams, LaterFramesReworkOnlyChangedCellsAndMatchAWholeFrame) {
  openDiagram(8);
  for (const CellSymbols symbols : kAllSymbols) {
    PixelSurface& s = platform::machine().surface;
    const CellArea area = hosts::surfaceArea(25, 80, hosts::dotGridOf(symbols));
    hosts::CellArt art;
    std::vector<int> changed;
    art.render(s, area, symbols, true, changed);
    EXPECT_EQ(changed.size(), static_cast<std::size_t>(area.rows * area.columns));
    art.render(s, area, symbols, false, changed);
    EXPECT_TRUE(changed.empty()) << nameOf(symbols);
    // One pixel on black: its cell only.
    s.plotPixel(333 + 20 * static_cast<int>(symbols), 333, 10);
    art.render(s, area, symbols, false, changed);
    ASSERT_EQ(changed.size(), 1u) << nameOf(symbols);
    const Frame whole1 = renderWhole(s, 25, 80, symbols);
    EXPECT_EQ(art.cell(changed[0] / area.columns, changed[0] % area.columns),
              whole1.at(changed[0] / area.columns, changed[0] % area.columns));
    // A run of samples: the cells kept from frame to frame are those of a whole frame.
    for (int k = 0; k < 60; ++k) {
      sampleNo = static_cast<std::int16_t>(sampleNo + 1);
      for (int n = 1; n <= 8; ++n) {
        channelTable[n].value = 0.25 * n + 0.3 * std::sin(k / 4.0 + n);
        plotChannel(static_cast<std::uint8_t>(n));
      }
      art.render(s, area, symbols, false, changed);
    }
    const Frame whole = renderWhole(s, 25, 80, symbols);
    for (int row = 0; row < area.rows; ++row) {
      for (int column = 0; column < area.columns; ++column)
        ASSERT_EQ(art.cell(row, column), whole.at(row, column))
            << nameOf(symbols) << " row " << row << " column " << column;
    }
  }
}

}  // namespace
