// A run of cells handed to curses at once sends the terminal the same bytes as the same cells
// put one by one: the same cells, the same colours, the cursor left in the same place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/terminal/curses_screen.h"
#include "hosts/terminal/recorded_terminal.h"

namespace {

using hosts::ScreenCell;
using terminal_testing::RecordedTerminal;

struct CellRun {
  int row;
  int column;
  std::vector<ScreenCell> cells;
};

// A run of `count` cells: `text` over and over, in `foreground` on `background`.
CellRun repeated(int row, int column, const std::u32string& text, int count, int foreground = 7,
                 int background = 0) {
  CellRun r{row, column, {}};
  for (int i = 0; i < count; ++i)
    r.cells.push_back({text[static_cast<std::size_t>(i) % text.size()], foreground, background});
  return r;
}

// The bytes of one update after `runs`, on a terminal that showed `before` first.
std::string bytesOf(const char* term, const std::vector<CellRun>& before,
                    const std::vector<CellRun>& runs, bool asRuns) {
  RecordedTerminal t(term);
  if (!t.screen().started()) return "(no session)";
  const auto place = [&](const std::vector<CellRun>& all) {
    for (const CellRun& r : all) {
      if (asRuns) {
        t.screen().putRun(r.row, r.column, r.cells.data(), static_cast<int>(r.cells.size()));
      } else {
        for (std::size_t i = 0; i < r.cells.size(); ++i) {
          const ScreenCell& c = r.cells[i];
          t.screen().put(r.row, r.column + static_cast<int>(i), c.c, c.foreground, c.background);
        }
      }
    }
  };
  place(before);
  t.screen().update();
  t.take();
  place(runs);
  t.screen().update();
  return t.take();
}

TEST(CellRuns, ARunSendsWhatItsCellsPutOneByOneSend) {
  struct Case {
    const char* name;
    std::vector<CellRun> before;
    std::vector<CellRun> runs;
  };
  const std::vector<Case> cases = {
      {"a text in colours", {}, {repeated(3, 10, U"Orvenka V1.003", 14, 14, 1)}},
      {"blanks and frame lines, long enough for a line",
       {},
       {repeated(1, 0, U"╔", 1, 10, 5), repeated(1, 1, U"═", 78, 10, 5),
        repeated(1, 79, U"╗", 1, 10, 5), repeated(2, 0, U" ", 80, 7, 5)}},
      {"mixed: lines between single cells",
       {},
       {{5,
         0,
         {{U'║', 10, 5},
          {U' ', 7, 5},
          {U' ', 7, 5},
          {U' ', 7, 5},
          {U' ', 7, 5},
          {U' ', 7, 5},
          {U' ', 7, 5},
          {U' ', 7, 5},
          {U' ', 7, 5},
          {U' ', 7, 5},
          {U'1', 15, 5},
          {U'.', 15, 5},
          {U'2', 15, 5},
          {U'║', 10, 5}}}}},
      {"over cells shown before",
       {repeated(8, 0, U"x", 80, 4, 2)},
       {repeated(8, 20, U"1.235 V", 7)}},
      {"to the right edge: the cursor goes to the next row", {}, {repeated(10, 70, U"ab", 10)}},
      {"the bottom right cell",
       {},
       {repeated(24, 60, U"═", 19, 10, 5), repeated(24, 79, U"╝", 1, 10, 5)}},
      {"past the edges: what lies outside is left out",
       {},
       {repeated(12, -3, U"links", 8), repeated(13, 75, U"rechts", 9),
        repeated(25, 0, U"unten", 5)}},
      {"characters that are not one cell: wide, combining, control",
       {},
       {{14,
         2,
         {{U'a', 7, 0},
          {U'\u3042', 7, 0},
          {U'b', 7, 0},
          {U'\u0301', 7, 0},
          {U'c', 7, 0},
          {U'\x07', 7, 0},
          {U'd', 7, 0}}},
        {15, 0, {{U'e', 7, 0}, {U'\u3042', 7, 0}}}}},
      {"over the half of a wide character shown before",
       {{17, 10, {{U'\u3042', 7, 0}}}},
       {repeated(17, 11, U"xy", 4), repeated(17, 0, U"=", 11)}},
      {"CP437's glyphs",
       {},
       {repeated(16, 0, U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂ÇüéâäàåçêëèïîìÄÅ", 50, 3)}},
  };
  for (const char* term : {"xterm-256color", "xterm", "vt100"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(term) + ": " + c.name);
      const std::string oneByOne = bytesOf(term, c.before, c.runs, false);
      EXPECT_NE(oneByOne, "");
      EXPECT_EQ(bytesOf(term, c.before, c.runs, true), oneByOne);
    }
  }
}

// The text presenter hands over a row's stretch from its first changed cell to its last, the
// cells between as they are: those send nothing of their own.
TEST(CellRuns, CellsRewrittenAsTheyAreSendNothing) {
  const std::vector<CellRun> before = {repeated(8, 0, U"Kanal 1: 1.234 V   ", 80, 7, 1)};
  CellRun stretch{8, 10, {before[0].cells.begin() + 10, before[0].cells.begin() + 40}};
  stretch.cells.front().c = U'9';
  stretch.cells.back() = {U'#', 14, 1};
  const std::vector<CellRun> changed = {{8, 10, {stretch.cells.front()}},
                                        {8, 39, {stretch.cells.back()}}};
  for (const char* term : {"xterm-256color", "vt100"}) {
    SCOPED_TRACE(term);
    const std::string cellsAlone = bytesOf(term, before, changed, false);
    EXPECT_NE(cellsAlone, "");
    EXPECT_EQ(bytesOf(term, before, {stretch}, true), cellsAlone);
  }
}

}  // namespace
