// Texts of CP437 bytes with a fixed maximum length: longer values keep their first characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Keeps a text in an inline array beside a one-byte length, with no heap memory and no terminating
// zero. Construction from a text and assignment from a view or another capacity go through assign,
// which empties the text and lets append copy what fits; readers get the part that counts through
// view.
template <std::size_t Capacity>
struct BoundedText {
  static_assert(Capacity > 0 && Capacity <= 255, "texts hold at most 255 characters");

  std::array<char, Capacity> chars{};  // CP437 bytes; only the first `length` count
  std::uint8_t length = 0;

  static constexpr std::size_t capacity() { return Capacity; }

  constexpr BoundedText() = default;
  constexpr BoundedText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely

  constexpr void clear() { length = 0; }
  constexpr void assign(std::string_view text) {
    // A view into this same text may be given: the copy runs forward and never overwrites a
    // character it has yet to read.
    length = 0;
    append(text);
  }
  constexpr void append(std::string_view text) {
    for (char c : text) {
      // The rest is dropped silently: with a Capacity of 3, "abcd" is kept as "abc".
      if (length == Capacity) break;
      chars[length++] = c;
    }
  }
  constexpr void append(char c) {
    if (length < Capacity) chars[length++] = c;
  }

  constexpr std::string_view view() const { return {chars.data(), length}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  constexpr bool empty() const { return length == 0; }
  constexpr std::size_t size() const { return length; }
  // `i` must be below length, since clear leaves old bytes in chars.
  constexpr char operator[](std::size_t i) const { return chars[i]; }

  constexpr BoundedText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  template <std::size_t Other>
  constexpr BoundedText& operator=(const BoundedText<Other>& other) {
    assign(other.view());
    return *this;
  }
  constexpr BoundedText& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  constexpr BoundedText& operator+=(char c) {
    append(c);
    return *this;
  }
  friend constexpr bool operator==(const BoundedText& a, std::string_view b) {
    // Leftover bytes past length take no part.
    return a.view() == b;
  }
};

}  // namespace platform
