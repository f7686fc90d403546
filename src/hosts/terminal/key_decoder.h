// Terminal input bytes to DOS keys: Alt-letters, Esc, Enter, Backspace, F1-F10, cursor keys,
// and UTF-8 text as code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hosts {

// One key decoded from the front of the terminal's input.
struct DecodedKey {
  enum class Kind {
    Key,         // `bytes[0..count)` go into the keyboard buffer (0 then a scan code: extended)
    Ignored,     // `consumed` bytes mean nothing to the program (an unknown sequence)
    Incomplete,  // the input may be the start of a longer sequence: wait for more bytes
    Pointer,     // an xterm mouse report (SGR, mode 1006): `pointer`
  };
  Kind kind = Kind::Incomplete;
  std::size_t consumed = 0;
  std::uint8_t bytes[2] = {0, 0};
  std::size_t count = 0;
  // A mouse report: the button code as xterm sends it (0 left, 2 right, + 4 Shift, + 32 a
  // motion, 64 and 65 the wheel), the cell from 1, and whether it is a release.
  struct {
    int code = 0;
    int column = 0;
    int row = 0;
    bool release = false;
  } pointer;
};

// Decodes the first key of `input` (not empty). `final` says no more bytes follow soon (the
// escape delay has passed), so an ESC that stands alone is the Esc key and a byte that could
// start a UTF-8 character but has no continuation is taken as an 8-bit meta key.
//
// Terminals send Alt-letter as ESC + letter or as the letter with bit 7 set (8-bit meta), the
// cursor and function keys as CSI (ESC [) or SS3 (ESC O) sequences, Enter as CR (or LF), and
// Backspace as DEL or BS; everything else arrives as UTF-8. A mouse report in xterm's SGR form
// (ESC [ < Cb ; Cx ; Cy M, or m for a release) is a Pointer.
DecodedKey decodeTerminalKey(std::string_view input, bool final);

}  // namespace hosts
