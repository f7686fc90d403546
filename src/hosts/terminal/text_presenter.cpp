// The text screen and the size notice on the terminal.
#include "hosts/terminal/text_presenter.h"

#include <array>
#include <cstdio>

#include "platform/cp437.h"

namespace hosts {

// Brings the 80 x 25 text screen, or a notice that the terminal is too small, into the curses
// session. A presenter made for a single call remembers nothing, so it places every cell; one kept
// between frames compares each row's generation and then its cells with what it drew last. Screen
// rows and columns count from 1, those of curses from 0, so positions are shifted on the way out.
void drawTextScreen(CursesScreen& out, const platform::TextScreen& screen) {
  TextPresenter().draw(out, screen);
}

int TextPresenter::draw(CursesScreen& out, const platform::TextScreen& screen, bool cursor) {
  using platform::TextScreen;
  int placed = 0;
  std::array<ScreenCell, TextScreen::kColumns> run;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    const std::uint64_t generation = screen.rowGeneration(row);
    std::uint64_t& drawn = drawnRows_[static_cast<std::size_t>(row - 1)];
    if (valid_ && drawn == generation) continue;
    // Noted before the cells are compared, so a row whose generation moved but whose cells stayed
    // equal is skipped next time.
    drawn = generation;
    // The cells from the first that changed to the last go to curses as one run: those
    // between that did not change hold what the terminal shows already.
    int first = 0;
    int last = -1;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const platform::TextCell& cell = screen.cell(column, row);
      platform::TextCell& shown =
          shown_[static_cast<std::size_t>((row - 1) * TextScreen::kColumns + column - 1)];
      if (valid_ && shown == cell) continue;
      shown = cell;
      // Changes in columns 5 and 9 alone give first = 4 and last = 8: a run of five cells goes
      // out, while `placed` rises by 2.
      if (last < 0) first = column - 1;
      last = column - 1;
      ++placed;
    }
    if (last < 0) continue;
    for (int column = first; column <= last; ++column) {
      const platform::TextCell& cell = screen.cell(column + 1, row);
      run[static_cast<std::size_t>(column - first)] = {platform::cp437ToUnicode(cell.code),
                                                       cell.foreground, cell.background};
    }
    out.putRun(row - 1, first, run.data(), last - first + 1);
  }
  // Set only after the last row: until then the false value makes every row and cell count as
  // changed.
  valid_ = true;
  if (cursor) {
    out.showCursor(screen.cursorRow() - 1, screen.cursorColumn() - 1);
  } else {
    out.hideCursor();
  }
  return placed;
}

void drawSizeNotice(CursesScreen& out, bool windowBuilt) {
  out.hideCursor();
  out.erase();
  char line[96];
  std::snprintf(line, sizeof line, "Orvenka braucht 80 × 25 Zeichen, hier sind es %d × %d.",
                out.columns(), out.rows());
  out.putText(0, 0, line, 15, 0);
  // xterm takes the request to grow only with allowWindowOps, which is off by default.
  static constexpr const char* kWaysOut[] = {
      "So wird es passend:",
      "- das Terminal vergrößern,",
      "- xterm wachsen lassen (allowWindowOps):",
      "    xterm -xrm 'XTerm*allowWindowOps: true'",
      "- in tmux die Statuszeile abschalten:",
      "    tmux set status off",
  };
  static constexpr const char* kWindow[] = {
      "- oder im eigenen Fenster anzeigen:",
      "    orvenka --display window",
  };
  int row = 2;
  for (const char* text : kWaysOut)
    out.putText(row++, 0, text, 7, 0);
  if (windowBuilt) {
    for (const char* text : kWindow)
      out.putText(row++, 0, text, 7, 0);
  }
}

}  // namespace hosts
