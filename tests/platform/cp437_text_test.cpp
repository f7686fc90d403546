// Text conversions between UTF-8 and CP437: what is dropped, what is cut off.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

std::string cp437Of(std::string_view utf8, platform::MissingInCp437 missing) {
  std::string out;
  platform::utf8ToCp437(
      utf8, [&](char c) { out += c; }, missing);
  return out;
}

TEST(Cp437Text, Utf8ToCp437DropsOrMarksWhatTheCodePageLacks) {
  struct Case {
    std::string_view utf8;
    platform::MissingInCp437 missing;
    std::string_view cp437;
  };
  using enum platform::MissingInCp437;
  const Case cases[] = {
      {"Meßwert ä═", Drop, "Me\xE1wert \x84\xCD"},
      {"5 € für", Drop, "5  f\x81r"},
      {"5 € für", Question, "5 ? f\x81r"},
      {"a\xC3", Drop, "a"},  // a cut-off sequence is malformed
      {"a\xC3", Question, "a?"},
      {"日本", Question, "??"},
      {"", Question, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437Of(c.utf8, c.missing), c.cp437) << c.utf8;
    // The messages' form marks what is missing.
    if (c.missing == Question) {
      EXPECT_EQ(platform::cp437Of(c.utf8), c.cp437) << c.utf8;
    }
  }
}

TEST(Cp437Text, AppendAsUtf8KeepsWholeCharactersOnly) {
  char buffer[8];
  std::size_t length = platform::appendCp437AsUtf8("m\x84", buffer, 0);
  EXPECT_EQ(std::string(buffer, length), "mä");
  // "═" needs three bytes: five are left, so one fits whole and the second does not.
  length = platform::appendCp437AsUtf8("\xCD\xCDx", std::span(buffer), length);
  EXPECT_EQ(std::string(buffer, length), "mä═");
  EXPECT_EQ(platform::appendCp437AsUtf8("x", std::span(buffer, 6), 6), 6u);
}

TEST(Cp437Text, ControlCodesBecomeTheirGlyphs) {
  char buffer[16];
  const std::size_t length =
      platform::appendCp437AsUtf8(std::string_view("\x01\x1B\x7F", 3), buffer, 0);
  EXPECT_EQ(std::string(buffer, length), "☺←⌂");
}

}  // namespace
