// The DOS key vocabulary: the bytes a PC keyboard puts into the buffer, each named once. A plain
// key is one byte (its CP437 code); an extended key is 0 followed by its scan code.
#pragma once

#include <cstdint>

namespace platform {

// Plain keys with a control code.
namespace key {
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;
}  // namespace key

// Scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;

// F1 to F10; 0 for any other number.
constexpr std::uint8_t fKey(int n) {
  return (n >= 1 && n <= 10) ? static_cast<std::uint8_t>(kF1 + n - 1) : 0;
}

// Alt plus a letter gives the letter key's scan code; 0 for anything but a letter.
constexpr std::uint8_t altLetter(char letter) {
  constexpr std::uint8_t codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter + 32) : letter;
  return (lower >= 'a' && lower <= 'z') ? codes[lower - 'a'] : 0;
}

// Alt plus a digit: Alt-1 to Alt-9 are 120 to 128, Alt-0 is 129; 0 for anything but a digit.
constexpr std::uint8_t altDigit(char digit) {
  if (digit >= '1' && digit <= '9') return static_cast<std::uint8_t>(120 + (digit - '1'));
  return digit == '0' ? 129 : 0;
}

// One code, two keys: Alt-X's scan code is the character code of '-'.
inline constexpr std::uint8_t kAltXOrMinus = 45;
static_assert(altLetter('x') == kAltXOrMinus && '-' == kAltXOrMinus);
}  // namespace scan

}  // namespace platform
