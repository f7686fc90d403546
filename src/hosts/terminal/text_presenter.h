// The text screen and the size notice, drawn into the curses session.
#pragma once

#include "hosts/terminal/curses_screen.h"
#include "platform/text_screen.h"

namespace hosts {

// Puts all 80 x 25 cells at the top left, CP437 as Unicode (control codes as their glyphs),
// and the cursor where the console's cursor stands. curses sends only the cells that changed.
void drawTextScreen(CursesScreen& out, const platform::TextScreen& screen);

// The notice shown while the terminal is smaller than the 80 x 25 the screens need.
void drawSizeNotice(CursesScreen& out);

}  // namespace hosts
