// SDL key events to DOS keys: Alt-letters, Esc, Enter, Backspace, Tab, F1-F10, cursor keys.
#pragma once

#include <cstdint>

namespace hosts {

// A DOS key from a key press: `count` 0 (the press gives no key here; its text, if any,
// comes as text input), 1 (a character) or 2 (0 and a scan code).
struct WindowKey {
  std::uint8_t bytes[2] = {0, 0};
  int count = 0;
};

// `scancode` is SDL's physical key, `keycode` the layout's symbol for it, `modifiers` SDL's
// modifier state. Letters follow the layout (Alt and the key that says X is Alt-X); the left
// Alt key makes commands, the right one (AltGr) stays with text.
WindowKey windowKeyOf(int scancode, int keycode, unsigned modifiers);

}  // namespace hosts
