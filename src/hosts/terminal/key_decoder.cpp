// Terminal input bytes to DOS keys: escape sequences, 8-bit meta and UTF-8.
#include "hosts/terminal/key_decoder.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/key_queue.h"

namespace hosts {

namespace {

namespace scan = platform::scan;

namespace key = platform::key;

// Longest escape sequence taken seriously; anything longer is noise.
constexpr std::size_t kMaxSequence = 32;
// The longest terminal string (ESC _ up to the terminator ESC backslash) taken as one; kitty's
// replies are shorter.
constexpr std::size_t kMaxString = 256;

DecodedKey plain(std::uint8_t code, std::size_t consumed) {
  DecodedKey k;
  k.kind = DecodedKey::Kind::Key;
  k.consumed = consumed;
  k.bytes[0] = code;
  k.count = 1;
  return k;
}

DecodedKey extended(std::uint8_t scanCode, std::size_t consumed) {
  if (scanCode == 0) {
    DecodedKey k;
    k.kind = DecodedKey::Kind::Ignored;
    k.consumed = consumed;
    return k;
  }
  DecodedKey k;
  k.kind = DecodedKey::Kind::Key;
  k.consumed = consumed;
  k.bytes[0] = 0;
  k.bytes[1] = scanCode;
  k.count = 2;
  return k;
}

DecodedKey ignored(std::size_t consumed) {
  DecodedKey k;
  k.kind = DecodedKey::Kind::Ignored;
  k.consumed = consumed;
  return k;
}

DecodedKey incomplete() {
  return DecodedKey{};
}

// The Alt key with a letter or digit, as the PC keyboard reports it; 0 for anything else.
std::uint8_t altScanCode(std::uint8_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    return scan::altLetter(static_cast<char>(c));
  }
  return scan::altDigit(static_cast<char>(c));
}

// The final byte of a cursor key (CSI or SS3 with the same letters).
std::uint8_t cursorScanCode(std::uint8_t final) {
  switch (final) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    default:
      return 0;
  }
}

// "CSI n ~" keys: the editing block and the function keys of the VT220 layout.
std::uint8_t tildeScanCode(unsigned n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDelete;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    case 11:
      return scan::kF1;
    case 12:
      return scan::kF1 + 1;
    case 13:
      return scan::kF1 + 2;
    case 14:
      return scan::kF1 + 3;
    case 15:
      return scan::kF1 + 4;
    case 17:
      return scan::kF1 + 5;
    case 18:
      return scan::kF1 + 6;
    case 19:
      return scan::kF1 + 7;
    case 20:
      return scan::kF1 + 8;
    case 21:
      return scan::kF1 + 9;
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return 0;
  }
}

// ESC [ ...: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte
// 0x40-0x7E. Modifiers (";3" for Alt and the like) are dropped: the key counts.
DecodedKey decodeCsi(std::string_view in, bool final) {
  // xterm's mouse report in its SGR form: ESC [ < code ; column ; row, then M or m.
  if (in.size() >= 3 && in[2] == '<') {
    int numbers[3] = {0, 0, 0};
    int at = 0;
    for (std::size_t i = 3; i < in.size(); ++i) {
      const char c = in[i];
      if (i >= kMaxSequence) return ignored(i);
      if (c >= '0' && c <= '9') {
        numbers[at] = std::min(numbers[at] * 10 + (c - '0'), 99999);
      } else if (c == ';' && at < 2) {
        ++at;
      } else if ((c == 'M' || c == 'm') && at == 2) {
        DecodedKey k;
        k.kind = DecodedKey::Kind::Pointer;
        k.consumed = i + 1;
        k.pointer.code = numbers[0];
        k.pointer.column = numbers[1];
        k.pointer.row = numbers[2];
        k.pointer.release = c == 'm';
        return k;
      } else {
        return ignored(i);
      }
    }
    return final ? ignored(in.size()) : incomplete();
  }
  // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E.
  if (in.size() >= 3 && in[2] == '[') {
    if (in.size() < 4) return final ? ignored(3) : incomplete();
    const auto c = static_cast<std::uint8_t>(in[3]);
    if (c >= 'A' && c <= 'E') return extended(static_cast<std::uint8_t>(scan::kF1 + (c - 'A')), 4);
    return ignored(4);
  }
  unsigned firstParameter = 0;
  bool inFirst = true;
  for (std::size_t i = 2; i < in.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(in[i]);
    if (i >= kMaxSequence) return ignored(i);
    if (c >= 0x30 && c <= 0x3F) {
      if (c >= '0' && c <= '9' && inFirst) {
        firstParameter = firstParameter * 10 + (c - '0');
        if (firstParameter > 9999) firstParameter = 9999;
      } else {
        inFirst = false;
      }
      continue;
    }
    if (c >= 0x20 && c <= 0x2F) {
      inFirst = false;
      continue;
    }
    if (c >= 0x40 && c <= 0x7E) {
      const std::size_t length = i + 1;
      if (c == '~') return extended(tildeScanCode(firstParameter), length);
      if (c == 'Z') return extended(scan::kShiftTab, length);
      // xterm's function keys with modifiers: CSI 1 ; m P to S.
      if (c >= 'P' && c <= 'S') {
        return extended(static_cast<std::uint8_t>(scan::kF1 + (c - 'P')), length);
      }
      return extended(cursorScanCode(c), length);
    }
    // A byte that cannot be part of the sequence ends it unrecognised; the byte itself is
    // decoded afresh.
    return ignored(i);
  }
  return final ? ignored(in.size()) : incomplete();
}

// ESC O x: the keypad's application mode (cursor keys, F1 to F4), possibly with a modifier
// digit before the final byte.
DecodedKey decodeSs3(std::string_view in, bool final) {
  std::size_t i = 2;
  while (i < in.size() && in[i] >= '0' && in[i] <= '9' && i < 6)
    ++i;
  if (i >= in.size()) return final ? ignored(in.size()) : incomplete();
  const auto c = static_cast<std::uint8_t>(in[i]);
  if (c >= 'P' && c <= 'S')
    return extended(static_cast<std::uint8_t>(scan::kF1 + (c - 'P')), i + 1);
  if (c == 'M') return plain(key::kEnter, i + 1);  // keypad Enter
  if (c < 0x40 || c > 0x7E) return ignored(i);
  return extended(cursorScanCode(c), i + 1);
}

DecodedKey decodeEscape(std::string_view in, bool final) {
  if (in.size() == 1) return final ? plain(key::kEsc, 1) : incomplete();
  const auto next = static_cast<std::uint8_t>(in[1]);
  if (next == '[') return decodeCsi(in, final);
  if (next == 'O') {
    // ESC O alone after the delay is Alt-O, the options form.
    if (in.size() == 2) return final ? extended(scan::altLetter('o'), 2) : incomplete();
    return decodeSs3(in, final);
  }
  if (next == '_') {
    // An APC string up to ST: a kitty graphics reply that came after the query stopped
    // waiting (a slow link). It is no key; without an ST in time, the bytes are keys again.
    const std::size_t st = in.substr(0, kMaxString).find("\x1b\\", 2);
    if (st != std::string_view::npos) return ignored(st + 2);
    if (!final && in.size() < kMaxString) return incomplete();
  }
  const std::uint8_t alt = altScanCode(next);
  if (alt != 0) return extended(alt, 2);
  // ESC before anything else is a lone Esc; the next byte is decoded on its own.
  return plain(key::kEsc, 1);
}

// The length of the UTF-8 character a lead byte starts, 0 when it starts none.
std::size_t utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

DecodedKey decodeHighByte(std::string_view in, bool final) {
  const auto lead = static_cast<std::uint8_t>(in[0]);
  const std::size_t length = utf8Length(lead);
  bool isUtf8 = length > 0;
  for (std::size_t i = 1; isUtf8 && i < length; ++i) {
    if (i >= in.size()) {
      if (!final) return incomplete();
      isUtf8 = false;
    } else if ((static_cast<std::uint8_t>(in[i]) & 0xC0) != 0x80) {
      isUtf8 = false;
    }
  }
  if (isUtf8) {
    std::size_t pos = 0;
    const char32_t c = platform::decodeUtf8(in.substr(0, length), pos);
    const int code = platform::unicodeToCp437(c);
    // Characters that code page 437 lacks are dropped, and so are control codes that only
    // an encoding trick could produce.
    if (code >= 0x20 || (code > 0 && c >= 0x80))
      return plain(static_cast<std::uint8_t>(code), length);
    return ignored(length);
  }
  // 8-bit meta: the terminal set bit 7 of the key typed with Alt.
  return extended(altScanCode(static_cast<std::uint8_t>(lead & 0x7F)), 1);
}

}  // namespace

DecodedKey decodeTerminalKey(std::string_view input, bool final) {
  if (input.empty()) return incomplete();
  const auto b = static_cast<std::uint8_t>(input[0]);
  if (b == 0x1B) return decodeEscape(input, final);
  if (b >= 0x80) return decodeHighByte(input, final);
  switch (b) {
    case 0x0D:
    case 0x0A:
      return plain(key::kEnter, 1);  // Enter, whether the tty maps CR to LF or not
    case 0x7F:
    case 0x08:
      return plain(key::kBackspace, 1);  // Backspace, as DEL or as BS
    case 0x00:
      return ignored(1);  // a 0 would start an extended key in the buffer
    default:
      return plain(b, 1);  // text, Tab and the Ctrl-letters 1 to 26
  }
}

}  // namespace hosts
