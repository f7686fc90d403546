// SDL key events to DOS keys.
#include "hosts/window/window_keys.h"

#include <SDL.h>

#include "platform/dos_keys.h"
#include "platform/key_queue.h"

namespace hosts {

namespace {

// Turns one SDL key press into the bytes of a DOS key. Letters and digits held with a modifier are
// looked up first, by the layout's symbol; after them the named keys and F1 to F10 go by their
// physical position. Whatever matches neither comes back with a count of 0.
WindowKey character(std::uint8_t c) {
  WindowKey k;
  k.bytes[0] = c;
  k.count = 1;
  return k;
}

WindowKey extended(std::uint8_t scanCode) {
  WindowKey k;
  // A scan code of 0 gives an empty key, not an extended one, so the caller pushes nothing.
  if (scanCode == 0) return k;
  k.bytes[1] = scanCode;
  k.count = 2;
  return k;
}

}  // namespace

WindowKey windowKeyOf(int scancode, int keycode, unsigned modifiers) {
  namespace scan = platform::scan;
  namespace key = platform::key;
  const bool leftAlt = (modifiers & KMOD_LALT) != 0;
  const bool control = (modifiers & KMOD_CTRL) != 0;
  const bool letter = keycode >= SDLK_a && keycode <= SDLK_z;
  // Tested before Ctrl, so a letter with both held becomes the Alt key.
  if (letter && leftAlt) return extended(scan::altLetter(static_cast<char>(keycode)));
  // Ctrl-A to Ctrl-Z give 1 to 26: for C, 99 - 97 + 1 = 3.
  if (letter && control) return character(static_cast<std::uint8_t>(keycode - SDLK_a + 1));
  if (keycode >= SDLK_0 && keycode <= SDLK_9 && leftAlt) {
    return extended(scan::altDigit(static_cast<char>('0' + (keycode - SDLK_0))));
  }
  // Only Tab looks at the modifiers here; the other keys give the same result with Shift, Ctrl or
  // Alt held.
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return character(key::kEsc);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return character(key::kEnter);
    case SDL_SCANCODE_BACKSPACE:
      return character(key::kBackspace);
    case SDL_SCANCODE_TAB:
      return (modifiers & KMOD_SHIFT) ? extended(scan::kShiftTab) : character(key::kTab);
    case SDL_SCANCODE_UP:
      return extended(scan::kUp);
    case SDL_SCANCODE_DOWN:
      return extended(scan::kDown);
    case SDL_SCANCODE_LEFT:
      return extended(scan::kLeft);
    case SDL_SCANCODE_RIGHT:
      return extended(scan::kRight);
    case SDL_SCANCODE_HOME:
      return extended(scan::kHome);
    case SDL_SCANCODE_END:
      return extended(scan::kEnd);
    case SDL_SCANCODE_PAGEUP:
      return extended(scan::kPageUp);
    case SDL_SCANCODE_PAGEDOWN:
      return extended(scan::kPageDown);
    case SDL_SCANCODE_INSERT:
      return extended(scan::kInsert);
    case SDL_SCANCODE_DELETE:
      return extended(scan::kDelete);
    default:
      break;
  }
  // SDL numbers F1 to F10 without a gap, so F3 gives kF1 + 2. F11 and F12 give no key.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return extended(static_cast<std::uint8_t>(scan::kF1 + (scancode - SDL_SCANCODE_F1)));
  }
  return WindowKey{};
}

}  // namespace hosts
