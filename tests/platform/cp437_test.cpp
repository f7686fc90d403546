// CP437: the table, the way back and compile-time literals.
#include "platform/cp437.h"

#include <gtest/gtest.h>

using platform::operator""_cp;

namespace {

// Going there and back also shows that no two of these 255 codes share a Unicode character,
// because the way back could return only one of them. The counter is an int so that it can reach
// 256 and end the loop.
TEST(Cp437, EveryCodeRoundTrips) {
  // 0x00 shows as a blank, which reads back as 0x20.
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(platform::unicodeToCp437(platform::cp437ToUnicode(static_cast<unsigned char>(code))),
              code)
        << code;
  }
}

// The glyph the PC video adapter shows for a code: every control code, 0x7F, and a spread of
// letters, blocks, box pieces and signs above 0x7F.
TEST(Cp437, EachCodeShowsItsGlyph) {
  struct Case {
    unsigned char code;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'},      {0x03, U'♥'}, {0x04, U'♦'}, {0x05, U'♣'},
      {0x06, U'♠'}, {0x07, U'•'}, {0x08, U'◘'},      {0x09, U'○'}, {0x0A, U'◙'}, {0x0B, U'♂'},
      {0x0C, U'♀'}, {0x0D, U'♪'}, {0x0E, U'♫'},      {0x0F, U'☼'}, {0x10, U'►'}, {0x11, U'◄'},
      {0x12, U'↕'}, {0x13, U'‼'}, {0x14, U'¶'},      {0x15, U'§'}, {0x16, U'▬'}, {0x17, U'↨'},
      {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'},      {0x1B, U'←'}, {0x1C, U'∟'}, {0x1D, U'↔'},
      {0x1E, U'▲'}, {0x1F, U'▼'}, {0x20, U' '},      {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0x81, U'ü'}, {0x82, U'é'},      {0x84, U'ä'}, {0x8E, U'Ä'}, {0x94, U'ö'},
      {0x99, U'Ö'}, {0x9A, U'Ü'}, {0x9B, U'¢'},      {0x9C, U'£'}, {0x9E, U'₧'}, {0x9F, U'ƒ'},
      {0xA5, U'Ñ'}, {0xA8, U'¿'}, {0xA9, U'⌐'},      {0xAE, U'«'}, {0xB0, U'░'}, {0xB1, U'▒'},
      {0xB2, U'▓'}, {0xB3, U'│'}, {0xBA, U'║'},      {0xBB, U'╗'}, {0xC4, U'─'}, {0xC5, U'┼'},
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xCE, U'╬'},      {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'},
      {0xE0, U'α'}, {0xE1, U'ß'}, {0xE3, U'π'},      {0xE6, U'µ'}, {0xEA, U'Ω'}, {0xEC, U'∞'},
      {0xF1, U'±'}, {0xF8, U'°'}, {0xF9, U'∙'},      {0xFA, U'·'}, {0xFB, U'√'}, {0xFC, U'ⁿ'},
      {0xFD, U'²'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},  // 0xFF: the no-break space
  };
  // The int conversion makes a failure print the code as a hex number; an unsigned char would go
  // out as a raw character.
  for (const Case& c : cases)
    EXPECT_EQ(platform::cp437ToUnicode(c.code), c.unicode) << std::hex << int{c.code};
}

TEST(Cp437, GermanLettersAndBoxCharacters) {
  struct Case {
    char32_t unicode;
    // An int, because the result must hold 0 to 255 as well as -1, which stands for a character
    // the code page lacks, as with '€' below.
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
  // The constexpr makes the build fail if the literal cannot be converted at compile time. In
  // UTF-8 the text takes 12 bytes, two of them for 'ß'; a size of 11 means one byte per character.
  constexpr std::string_view label = "Meßobjekt: "_cp;
  static_assert(label.size() == 11);
  // Where char is signed, 0xE1 would compare as -31, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(label[2]), 0xE1);
  EXPECT_EQ("Jetzt würden"_cp, std::string_view("Jetzt w\x81rden"));
}

TEST(Cp437, Utf8DecodingOfMalformedInputAdvances) {
  // 0xC3 opens a two-byte sequence and nothing follows. The position must still move on by one, or
  // a loop that decodes to the end of the text would hang here.
  const std::string_view bad = "\xC3";
  std::size_t pos = 0;
  EXPECT_EQ(platform::decodeUtf8(bad, pos), 0xFFFDu);
  EXPECT_EQ(pos, 1u);
  // Four bytes hold the longest UTF-8 sequence. The view below takes its length from the expected
  // count of 3.
  char out[4];
  EXPECT_EQ(platform::encodeUtf8(U'╔', out), 3u);
  std::size_t p = 0;
  EXPECT_EQ(platform::decodeUtf8(std::string_view(out, 3), p), U'╔');
}

}  // namespace
