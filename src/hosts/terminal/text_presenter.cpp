// The text screen and the size notice on the terminal.
#include "hosts/terminal/text_presenter.h"

#include <cstdio>

#include "platform/cp437.h"

namespace hosts {

void drawTextScreen(CursesScreen& out, const platform::TextScreen& screen) {
  using platform::TextScreen;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const platform::TextCell& cell = screen.cell(column, row);
      out.put(row - 1, column - 1, platform::cp437ToUnicode(cell.code), cell.foreground,
              cell.background);
    }
  }
  out.showCursor(screen.cursorRow() - 1, screen.cursorColumn() - 1);
}

void drawSizeNotice(CursesScreen& out) {
  out.hideCursor();
  out.erase();
  char line[96];
  std::snprintf(line, sizeof line, "Orvenka braucht 80 × 25 Zeichen, hier sind es %d × %d.",
                out.columns(), out.rows());
  out.putText(0, 0, line, 15, 0);
  out.putText(1, 0, "Bitte das Terminal vergrößern.", 7, 0);
}

}  // namespace hosts
