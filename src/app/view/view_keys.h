// The viewer's keys: a DOS key from the keyboard buffer and what it does to the view.
#pragma once

#include <cstdint>

#include "app/view/view_state.h"

namespace app::view {

enum class KeyResult { Ignored, Moved, Export, Quit };

// Applies the key (`extended`: 0 and the scan code `code`; else the character `code`) to `v`:
// ← → a tenth, Ctrl-← Ctrl-→ a pixel column (the window's drag), Bild↑ Bild↓ a page, + - (↑ ↓) zoom
// around the cursor, , . the cursor, Pos1 Ende the start and the end, n v the next and the previous
// excursion, 1 ... 8 a channel shown or not, b the picture (Export), q or Esc the end (Quit).
KeyResult applyKey(const ViewData& d, ViewState& v, int columns, bool extended, std::uint8_t code);

}  // namespace app::view
