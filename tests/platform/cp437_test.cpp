// CP437: the table, the way back and compile-time literals.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, EveryCodeRoundTrips) {
  for (int code = 1; code < 256; ++code) {
    if (code == 0x20) continue;
    EXPECT_EQ(platform::unicodeToCp437(platform::cp437ToUnicode(static_cast<unsigned char>(code))),
              code >= 0x80 ? code : (code < 0x20 || code == 0x7F ? code : code))
        << code;
  }
}

TEST(Cp437, GermanLettersAndBoxCharacters) {
  struct Case {
    char32_t unicode;
    int code;
  };
  const Case cases[] = {{U'ä', 0x84}, {U'ö', 0x94}, {U'ü', 0x81}, {U'Ä', 0x8E}, {U'Ö', 0x99},
                        {U'Ü', 0x9A}, {U'ß', 0xE1}, {U'═', 0xCD}, {U'║', 0xBA}, {U'╔', 0xC9},
                        {U'╗', 0xBB}, {U'╚', 0xC8}, {U'╝', 0xBC}, {U'╠', 0xCC}, {U'╣', 0xB9},
                        {U'┌', 0xDA}, {U'─', 0xC4}, {U'┐', 0xBF}, {U'│', 0xB3}, {U'├', 0xC3},
                        {U'┤', 0xB4}, {U'└', 0xC0}, {U'┘', 0xD9}, {U'€', -1}};
  for (const Case& c : cases)
    EXPECT_EQ(platform::unicodeToCp437(c.unicode), c.code);
}

TEST(Cp437, LiteralsConvertAtCompileTime) {
  constexpr std::string_view label = "Meßobjekt: "_cp;
  static_assert(label.size() == 11);
  EXPECT_EQ(static_cast<unsigned char>(label[2]), 0xE1);
  EXPECT_EQ("Jetzt würden"_cp, std::string_view("Jetzt w\x81rden"));
}

TEST(Cp437, Utf8DecodingOfMalformedInputAdvances) {
  const std::string_view bad = "\xC3";
  std::size_t pos = 0;
  EXPECT_EQ(platform::decodeUtf8(bad, pos), 0xFFFDu);
  EXPECT_EQ(pos, 1u);
  char out[4];
  EXPECT_EQ(platform::encodeUtf8(U'╔', out), 3u);
  std::size_t p = 0;
  EXPECT_EQ(platform::decodeUtf8(std::string_view(out, 3), p), U'╔');
}

}  // namespace
