// Code page 437: the table to Unicode, the way back, text conversions, and CP437 text literals
// written in UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Unicode of every CP437 code. The control codes 0x01-0x1F and 0x7F are their glyphs, as the PC
// video adapter shows them; 0x00 shows as a blank and 0xFF as a no-break space.
inline constexpr std::array<char32_t, 256> kCp437ToUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr char32_t cp437ToUnicode(unsigned char code) {
  return kCp437ToUnicode[code];
}

// The CP437 code of a typed character, or -1 when CP437 has none. Codes below 0x80 are taken
// as they are (the keyboard's ASCII and control keys); above, the table is searched, and the
// Greek beta, which PC users type for the sharp s, gives 0xE1 as well.
constexpr int unicodeToCp437(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c == 0x03B2) return 0xE1;
  for (int code = 0x80; code < 0x100; ++code) {
    if (kCp437ToUnicode[code] == c) return code;
  }
  for (int code = 0x01; code < 0x20; ++code) {
    if (kCp437ToUnicode[code] == c) return code;
  }
  if (c == 0x2302) return 0x7F;
  return -1;
}

// Decodes one UTF-8 character from `text` at `pos`, advancing `pos`. Malformed bytes give
// U+FFFD and advance by one byte.
constexpr char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + static_cast<std::size_t>(extra) >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return c;
}

// Writes `c` as UTF-8 into `out` (room for 4 bytes) and returns the number of bytes.
constexpr std::size_t encodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// What a conversion into CP437 does with a character the code page lacks (or a malformed
// byte): leave it out, or put '?' in its place where the text names something for a reader.
enum class MissingInCp437 { Drop, Question };

// Calls `put(char)` with the CP437 code of every character of UTF-8 `text`, in order.
template <class Put>
constexpr void utf8ToCp437(std::string_view text, Put&& put,
                           MissingInCp437 missing = MissingInCp437::Drop) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const int code = unicodeToCp437(decodeUtf8(text, pos));
    if (code >= 0) {
      put(static_cast<char>(code));
    } else if (missing == MissingInCp437::Question) {
      put('?');
    }
  }
}

// The CP437 text of UTF-8 `utf8`, "?" for a character CP437 lacks (for the hosts' and the
// features' messages; the system writes into its records with utf8ToCp437).
inline std::string cp437Of(std::string_view utf8) {
  std::string out;
  utf8ToCp437(
      utf8, [&](char c) { out += c; }, MissingInCp437::Question);
  return out;
}

// Appends the UTF-8 of CP437 `text` to `buffer`, whose first `length` bytes are in use, as
// many whole characters as fit; returns the new length.
constexpr std::size_t appendCp437AsUtf8(std::string_view text, std::span<char> buffer,
                                        std::size_t length) {
  for (char c : text) {
    char utf8[4];
    const std::size_t n = encodeUtf8(cp437ToUnicode(static_cast<unsigned char>(c)), utf8);
    if (length + n > buffer.size()) break;
    for (std::size_t i = 0; i < n; ++i)
      buffer[length++] = utf8[i];
  }
  return length;
}

namespace detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal(const char (&text)[N]) {  // NOLINT: literal operator template
    for (std::size_t i = 0; i < N; ++i)
      bytes[i] = text[i];
  }
};

template <std::size_t N>
struct Cp437Literal {
  std::array<char, N> chars{};
  std::size_t length = 0;
};

template <std::size_t N>
consteval Cp437Literal<N> convertLiteral(const Utf8Literal<N>& literal) {
  Cp437Literal<N> result;
  const std::string_view text(literal.bytes, N - 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const int code = unicodeToCp437(decodeUtf8(text, pos));
    if (code < 0) throw "character without a CP437 code";  // compile-time error only
    result.chars[result.length++] = static_cast<char>(code);
  }
  return result;
}

template <Utf8Literal S>
inline constexpr auto kCp437Storage = convertLiteral(S);

}  // namespace detail

// "Meßobjekt: "_cp is the CP437 text of a UTF-8 literal, converted at compile time.
template <detail::Utf8Literal S>
constexpr std::string_view operator""_cp() {
  return {detail::kCp437Storage<S>.chars.data(), detail::kCp437Storage<S>.length};
}

}  // namespace platform
