// The menu bar and the Start menu on the graphics surface.
#include "ui_text/graphics_menus.h"

#include "platform/graphics.h"
#include "records/run_state.h"
#include "records/settings.h"

namespace {

// Texts drawn over each other in different colours colour single letters: the surface sets
// only glyph pixels, so blanks leave what is there.
void drawPlainMenuBar() {
  setSolidFill(15);
  fillRect(0, 0, 630, 12);
  setDrawColour(7);
  drawText(0, 3, "   atei   ption                   nfo");
  setDrawColour(12);
  drawText(0, 3, "  D      O                       I");
}

}  // namespace

void drawGraphicsMenuBar() {
  drawPlainMenuBar();
  setDrawColour(0);
  drawText(0, 3, "                  tart  Analog");
  setDrawColour(4);
  drawText(0, 3, "                 S       n");
  if (runStartingOrOn()) {
    drawPlainMenuBar();
    setDrawColour(0);
    drawText(0, 3, "                 S op   A alog");
    setDrawColour(4);
    drawText(0, 3, "                  t      n");
    // The Start menu hangs below the bar; a running measurement has no use for it.
    clearGraphicsStartMenu();
  }
}

void clearGraphicsStartMenu() {
  setSolidFill(0);
  fillRect(kStartMenuLeft, kStartMenuTop, kStartMenuRight, kStartMenuBottom);
}

void showGraphicsStartMenu() {
  setDrawColour(4);
  drawLine(0, 0, 1, 1);
  setSolidFill(15);
  fillRect(kStartMenuLeft, kStartMenuTop, kStartMenuRight, kStartMenuBottom);
  setDrawColour(0);
  drawText(0, 15, "                 N u");
  drawText(0, 27, "                  eiter");
  setDrawColour(4);
  drawText(0, 15, "                  e");
  drawText(0, 27, "                 W");
  submenuOpen = true;
}
