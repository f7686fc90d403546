// Outside text in messages: every byte that could act on a terminal, or cut a line short, is
// written as \xNN, so a message names a script line, a file or an option's value safely.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The length of the valid UTF-8 character at the start of `text` (1 to 4), or 0 when its first
// byte starts none: a stray continuation byte, an overlong form, a surrogate, a code point past
// U+10FFFF, or a sequence cut off.
constexpr std::size_t validUtf8Length(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Calls `put(char)` with `text` as a message may show it: valid UTF-8 characters as they are,
// except the control characters (U+0000 to U+001F, U+007F and U+0080 to U+009F), whose bytes
// become \xNN (ESC is \x1b, NUL \x00), as does every byte that is no part of a valid character.
template <class Put>
constexpr void putEscaped(std::string_view text, Put&& put) {
  constexpr char kHex[] = "0123456789abcdef";
  const auto escape = [&](unsigned char b) {
    put('\\');
    put('x');
    put(kHex[b >> 4]);
    put(kHex[b & 0x0F]);
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = validUtf8Length(text.substr(pos));
    const auto lead = static_cast<unsigned char>(text[pos]);
    const bool control =
        (length == 1 && (lead < 0x20 || lead == 0x7F)) ||
        (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0);
    if (length == 0 || control) {
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < bytes; ++i)
        escape(static_cast<unsigned char>(text[pos + i]));
      pos += bytes;
      continue;
    }
    for (std::size_t i = 0; i < length; ++i)
      put(text[pos + i]);
    pos += length;
  }
}

// `text` with its control characters and invalid bytes escaped (see putEscaped).
inline std::string escapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  putEscaped(text, [&](char c) { out.push_back(c); });
  return out;
}

}  // namespace platform
