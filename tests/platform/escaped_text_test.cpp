// Outside text in messages: control characters and invalid bytes as \xNN, letters as they are.
#include "platform/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapedText, ControlsAndInvalidBytesBecomeHexEscapes) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"Meßwert ä€ 日本 🙂", "Meßwert ä€ 日本 🙂"},
      {"\x1b[31mEVIL", "\\x1b[31mEVIL"},
      {"a\0b"s, "a\\x00b"},
      {"\t\r\n\x7f", "\\x09\\x0d\\x0a\\x7f"},
      {"\xc2\x9b"
       "2J \xc2\xa0",
       "\\xc2\\x9b2J \xc2\xa0"},  // C1 CSI escaped, no-break space kept
      {"\xff\xfe", "\\xff\\xfe"},
      {"a\xc3", "a\\xc3"},                           // cut off
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\x80z", "\\x80z"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::escapedText(c.text), c.shown) << c.shown;
}

}  // namespace
