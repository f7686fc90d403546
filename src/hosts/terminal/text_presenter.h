// The text screen and the size notice, drawn into the curses session.
#pragma once

#include <array>
#include <cstdint>

#include "hosts/terminal/curses_screen.h"
#include "platform/text_screen.h"

namespace hosts {

// Puts all 80 x 25 cells at the top left, CP437 as Unicode (control codes as their glyphs),
// and the cursor where the console's cursor stands. curses sends only the cells that changed.
void drawTextScreen(CursesScreen& out, const platform::TextScreen& screen);

// The text screen drawn from frame to frame: only the rows whose generation moved are looked
// at, and of those only the cells that differ from the last frame count, so a frame of a run
// costs the few cells of its numbers, not 2,000 conversions. A row goes to curses as one run
// from its first changed cell to its last.
class TextPresenter {
 public:
  // Draws what changed since the last frame (everything after forget()); returns how many
  // cells it placed. The cursor shows at the console's cursor only with `cursor` (the system
  // waits for a key in a field), else it is hidden.
  int draw(CursesScreen& out, const platform::TextScreen& screen, bool cursor = true);
  // The terminal shows something else now (a new size, the surface, the notice).
  void forget() { valid_ = false; }

 private:
  bool valid_ = false;
  std::array<std::uint64_t, platform::TextScreen::kRows> drawnRows_{};
  std::array<platform::TextCell, platform::TextScreen::kRows * platform::TextScreen::kColumns>
      shown_{};
};

// The notice shown while the terminal is smaller than the 80 x 25 the screens need, with the
// ways out: the window display only where `windowBuilt`.
void drawSizeNotice(CursesScreen& out, bool windowBuilt);

}  // namespace hosts
