// Tests of the 8 × 8 font: blanks and blocks, shades, letter layout, umlauts and box drawing.
#include "platform/font8x8.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Glyph = std::array<std::uint8_t, 8>;

// The code has to lie in 0 to 255. A negative one would turn into a huge index in the cast, so
// plain char arguments are limited to ASCII here.
const Glyph& glyph(int code) {
  return platform::kFont8x8[static_cast<std::size_t>(code)];
}

// A glyph is eight rows from top to bottom, with bit 7 as the leftmost pixel: x = 0 tests 0x80, x
// = 7 tests 0x01. Both coordinates must be within 0 to 7, since y is used as an index unchecked.
bool lit(const Glyph& g, int x, int y) {
  return (g[y] & (0x80 >> x)) != 0;
}

int pixelCount(const Glyph& g) {
  int n = 0;
  for (int y = 0; y < platform::kGlyphHeight; ++y) {
    for (int x = 0; x < platform::kGlyphWidth; ++x)
      n += lit(g, x, y) ? 1 : 0;
  }
  return n;
}

bool blank(const Glyph& g) {
  return pixelCount(g) == 0;
}

// Rows lit in column x, as a byte with bit 7 for row 0.
std::uint8_t columnMask(const Glyph& g, int x) {
  // A glyph lit in column x on rows 2 and 4 gives 0x20 | 0x08 = 0x28, the same form that
  // crossing() returns, so left and right edges compare like top and bottom ones.
  std::uint8_t mask = 0;
  for (int y = 0; y < 8; ++y) {
    if (lit(g, x, y)) mask |= static_cast<std::uint8_t>(0x80 >> y);
  }
  return mask;
}

// Pieces of a glyph: groups of lit pixels touching by side or, if corners count, by corner.
int pieceCount(const Glyph& g, bool corners = true) {
  // A flood fill: each lit pixel not yet seen starts a new piece, and everything reachable from it
  // is marked before the scan goes on.
  std::array<std::array<bool, 8>, 8> seen{};
  int pieces = 0;
  for (int y0 = 0; y0 < 8; ++y0) {
    for (int x0 = 0; x0 < 8; ++x0) {
      if (!lit(g, x0, y0) || seen[y0][x0]) continue;
      ++pieces;
      std::vector<std::array<int, 2>> todo{{x0, y0}};
      // Pixels are marked when they are queued, not when they are taken out, so none enters the
      // list twice.
      seen[y0][x0] = true;
      while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx;
            int ny = y + dy;
            // A step with both dx and dy set goes to a corner neighbour. Without this line two
            // strokes that meet only diagonally would count as one piece.
            if (!corners && dx != 0 && dy != 0) continue;
            // The range tests come first because seen and lit() index with these values. The pixel
            // itself (dx and dy both 0) drops out here as already seen.
            if (nx < 0 || nx > 7 || ny < 0 || ny > 7 || seen[ny][nx] || !lit(g, nx, ny)) continue;
            seen[ny][nx] = true;
            todo.push_back({nx, ny});
          }
        }
      }
    }
  }
  return pieces;
}

// Mirror image within columns 0-6 (the columns letters and symbols use).
Glyph mirrored(const Glyph& g) {
  // Column 7 is not copied and stays dark in the result, so a glyph that uses it can never equal
  // its own mirror image.
  Glyph out{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 7; ++x) {
      // Column x moves to 6 - x and column 3 stays in place: a row of 0xC0 (columns 0 and 1)
      // becomes 0x06 (columns 6 and 5).
      if (lit(g, x, y)) out[y] |= static_cast<std::uint8_t>(0x80 >> (6 - x));
    }
  }
  return out;
}

// Counts the left ends of runs, meaning lit pixels with a dark one or the cell edge to their left.
// A row of 0x6C (01101100) has two.
int runsInRow(const Glyph& g, int y) {
  int runs = 0;
  for (int x = 0; x < 8; ++x) {
    if (lit(g, x, y) && (x == 0 || !lit(g, x - 1, y))) ++runs;
  }
  return runs;
}

TEST(Font8x8, BlankCodesHaveNoPixels) {
  for (int code : {0x00, 0x20, 0xFF})
    EXPECT_TRUE(blank(glyph(code))) << std::hex << code;
}

TEST(Font8x8, EveryOtherCodeHasItsOwnGlyph) {
  for (int a = 0; a < 256; ++a) {
    // The three blank codes are equal to each other, so they are left out as the first of a pair.
    // As the second they do no harm, since the first glyph is not blank.
    if (a == 0x00 || a == 0x20 || a == 0xFF) continue;
    EXPECT_FALSE(blank(glyph(a))) << std::hex << a;
    for (int b = a + 1; b < 256; ++b) {
      EXPECT_NE(glyph(a), glyph(b)) << std::hex << a << " and " << b;
    }
  }
}

TEST(Font8x8, BlocksCoverExactlyTheirPartOfTheCell) {
  struct Case {
    int code;
    Glyph rows;
  };
  const Case cases[] = {
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full block
      {0xDC, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},  // lower half
      {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // left half
      {0xDE, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // right half
      {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // upper half
  };
  for (const Case& c : cases)
    EXPECT_EQ(glyph(c.code), c.rows) << std::hex << c.code;
}

TEST(Font8x8, ShadesGetDarkerAndTileWithoutSeams) {
  int previous = 0;
  // The order matters: each shade must have more pixels than the one before it.
  for (int code : {0xB0, 0xB1, 0xB2}) {
    const Glyph& g = glyph(code);
    int count = pixelCount(g);
    EXPECT_GT(count, previous) << std::hex << code;
    EXPECT_LT(count, 64) << std::hex << code;
    previous = count;
    // A pattern that repeats every 2 rows and every 4 columns continues across cell edges.
    for (int y = 0; y < 8; ++y) {
      // The modulo wraps rows 6 and 7 to rows 0 and 1, which is where the pattern goes on in the
      // cell below.
      EXPECT_EQ(g[y], g[(y + 2) % 8]) << std::hex << code << " row " << y;
      EXPECT_EQ(g[y] >> 4, g[y] & 0x0F) << std::hex << code << " row " << y;
    }
  }
  EXPECT_EQ(pixelCount(glyph(0xB1)), 32);
}

TEST(Font8x8, LettersAndDigitsStandInColumnsZeroToSix) {
  std::vector<int> codes{0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1};
  for (int c = '0'; c <= '9'; ++c)
    codes.push_back(c);
  for (int c = 'A'; c <= 'Z'; ++c)
    codes.push_back(c);
  for (int c = 'a'; c <= 'z'; ++c)
    codes.push_back(c);
  // With column 7 dark, letters in adjacent cells do not touch.
  for (int code : codes)
    EXPECT_EQ(columnMask(glyph(code), 7), 0) << std::hex << code;
}

TEST(Font8x8, CapitalsAndDigitsSitOnTheBaseline) {
  std::vector<int> codes{0x8E, 0x99, 0x9A};
  for (int c = '0'; c <= '9'; ++c)
    codes.push_back(c);
  for (int c = 'A'; c <= 'Z'; ++c)
    codes.push_back(c);
  // Row 6 is the baseline and row 7 the space for descenders, so a capital or digit spans rows 0
  // to 6.
  for (int code : codes) {
    const Glyph& g = glyph(code);
    EXPECT_NE(g[0], 0) << std::hex << code << " reaches the top row";
    EXPECT_NE(g[6], 0) << std::hex << code << " reaches the baseline";
    EXPECT_EQ(g[7], 0) << std::hex << code << " has no descender";
  }
}

TEST(Font8x8, LowerCaseLettersUseXHeightAndDescenders) {
  const std::string descenders = "gjpqy";
  // Only letters without ascender, dot or descender are listed. The others get just the baseline
  // and descender checks.
  const std::string xHeightOnly = "acemnorsuvwxz";
  for (char c = 'a'; c <= 'z'; ++c) {
    const Glyph& g = glyph(c);
    bool descends = descenders.find(c) != std::string::npos;
    EXPECT_NE(g[6], 0) << c << " reaches the baseline";
    EXPECT_EQ(g[7] != 0, descends) << c;
    if (xHeightOnly.find(c) != std::string::npos) {
      EXPECT_EQ(g[0] | g[1], 0) << c << " stays below the x-height";
      EXPECT_NE(g[2], 0) << c << " reaches the x-height";
    }
  }
}

// Corners count as joined here, so a diagonal stroke whose pixels touch only at corners is still
// one piece.
TEST(Font8x8, LettersAndDigitsAreOnePieceExceptIAndJ) {
  for (int c = '0'; c <= '9'; ++c)
    EXPECT_EQ(pieceCount(glyph(c)), 1) << static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c)
    EXPECT_EQ(pieceCount(glyph(c)), 1) << static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) {
    int expected = (c == 'i' || c == 'j') ? 2 : 1;
    EXPECT_EQ(pieceCount(glyph(c)), expected) << static_cast<char>(c);
  }
}

TEST(Font8x8, LowerCaseUmlautsAreTheLetterWithTwoDotsAbove) {
  const std::pair<int, char> cases[] = {{0x84, 'a'}, {0x94, 'o'}, {0x81, 'u'}};
  for (auto [code, base] : cases) {
    const Glyph& g = glyph(code);
    const Glyph& letter = glyph(base);
    // Rows 2 to 7 must match the plain letter byte for byte. That leaves row 0 for the dots and
    // row 1 as the gap, which works because a, o and u stay below row 2.
    for (int y = 2; y < 8; ++y)
      EXPECT_EQ(g[y], letter[y]) << std::hex << code << " row " << y;
    EXPECT_EQ(runsInRow(g, 0), 2) << std::hex << code;
    EXPECT_EQ(g[1], 0) << std::hex << code << " keeps the dots apart from the letter";
    EXPECT_EQ(pieceCount(g), 3) << std::hex << code;
  }
}

TEST(Font8x8, CapitalUmlautsCarryTwoSeparateDots) {
  const std::pair<int, char> cases[] = {{0x8E, 'A'}, {0x99, 'O'}, {0x9A, 'U'}};
  for (auto [code, base] : cases) {
    const Glyph& g = glyph(code);
    // Plain capitals already reach row 0, where the dots go, so the rows are not compared with the
    // base letter as they are for lower case; it is enough that the glyph differs.
    EXPECT_NE(g, glyph(base)) << std::hex << code;
    EXPECT_EQ(runsInRow(g, 0), 2) << std::hex << code;
    // The dots may touch the letter at a corner, as on the PC screen, but never by a side.
    EXPECT_EQ(pieceCount(g, false), 3) << std::hex << code << ": two dots and the letter";
  }
}

TEST(Font8x8, SharpSDiffersFromB) {
  const Glyph& sharpS = glyph(0xE1);
  EXPECT_NE(sharpS, glyph('B'));
  EXPECT_NE(sharpS, glyph('b'));
  EXPECT_EQ(pieceCount(sharpS), 1);
  EXPECT_NE(sharpS[0], 0) << "reaches the top row like the ascenders";
}

TEST(Font8x8, PunctuationHasItsPieces) {
  struct Case {
    char c;
    int pieces;
  };
  const Case cases[] = {{':', 2}, {';', 2}, {'!', 2}, {'?', 2}, {'=', 2},
                        {',', 1}, {'-', 1}, {'.', 1}, {'(', 1}, {')', 1},
                        {'<', 1}, {'>', 1}, {'*', 1}, {'$', 1}, {'"', 2}};
  for (const Case& c : cases)
    EXPECT_EQ(pieceCount(glyph(c.c)), c.pieces) << c.c;

  const Glyph& colon = glyph(':');
  // After the loop top is the first row with pixels and bottom the last. Equal bytes in the two
  // rows mean equal columns.
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < 8; ++y) {
    if (colon[y] == 0) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  EXPECT_EQ(colon[top], colon[bottom]) << "both dots of : in the same columns";
  const Glyph& dash = glyph('-');
  int dashRows = 0;
  for (std::uint8_t row : dash)
    dashRows += row != 0 ? 1 : 0;
  EXPECT_EQ(dashRows, 1) << "- is one bar";
  // Together with the single row counted above, this puts the bar in row 3 or row 4.
  EXPECT_NE(dash[3] | dash[4], 0) << "- lies mid-cell";
  EXPECT_NE(glyph(',')[7], 0) << ", reaches below the baseline";
  EXPECT_EQ(glyph('.')[7], 0) << ". sits on the baseline";
  EXPECT_EQ(glyph('*'), mirrored(glyph('*')));
}

TEST(Font8x8, PairedSymbolsAreMirrorImages) {
  struct Pair {
    int left;
    int right;
    bool upDown;  // flipped top to bottom (rows 0-6) instead of left to right
  };
  const Pair pairs[] = {{'(', ')', false},   {'<', '>', false},   {'[', ']', false},
                        {'{', '}', false},   {'/', '\\', false},  {0x10, 0x11, false},
                        {0x1A, 0x1B, false}, {0xA9, 0xAA, false}, {0xAE, 0xAF, false},
                        {0xF2, 0xF3, false}, {0x18, 0x19, true},  {0x1E, 0x1F, true}};
  for (const Pair& p : pairs) {
    const Glyph& a = glyph(p.left);
    const Glyph& b = glyph(p.right);
    if (p.upDown) {
      // The flip turns about row 3, so row 0 meets row 6. Row 7 lies outside it and must be the
      // same in both glyphs.
      for (int y = 0; y < 7; ++y)
        EXPECT_EQ(a[y], b[6 - y]) << std::hex << p.left << " row " << y;
      EXPECT_EQ(a[7], b[7]) << std::hex << p.left;
    } else {
      // mirrored() ignores column 7, so a stray pixel there in the left glyph would go unnoticed
      // without this check.
      EXPECT_EQ(columnMask(a, 7) | columnMask(b, 7), 0) << std::hex << p.left;
      EXPECT_EQ(mirrored(a), b) << std::hex << p.left;
    }
  }
}

TEST(Font8x8, InverseGlyphsAreExactNegatives) {
  const std::pair<int, int> pairs[] = {{0x07, 0x08}, {0x09, 0x0A}};
  for (auto [plain, inverse] : pairs) {
    for (int y = 0; y < 8; ++y) {
      // The operator ~ works on an int and sets the upper bits too: ~0x3C is -61. The cast brings
      // it back to the row byte 0xC3.
      EXPECT_EQ(glyph(inverse)[y], static_cast<std::uint8_t>(~glyph(plain)[y]))
          << std::hex << inverse;
    }
  }
}

// Line weights at an edge of a box-drawing cell.
enum class Line { kNone, kSingle, kDouble };
using enum Line;

// Where a line of the given weight crosses a cell edge: single lines on row/column 3, double
// lines on rows/columns 2 and 4 (bit 7 = row or column 0).
std::uint8_t crossing(Line line) {
  // 0x10 is bit 4, so position 3; 0x28 is 0x20 | 0x08, so positions 2 and 4. The same mask serves
  // rows and columns because lit() and columnMask() both count from bit 7.
  switch (line) {
    case kNone:
      return 0;
    case kSingle:
      return 0x10;
    case kDouble:
      return 0x28;
  }
  return 0;
}

struct BoxCase {
  int code;
  Line up, down, left, right;
  int pieces;  // strokes touching by sides: a double line nothing joins is a stroke of its own
};

// Covers each code from 0xB3 to 0xDA. As an example of the piece count, ╣ has 3: the right
// vertical runs through unbroken, while the left one splits into an upper half that turns into the
// upper horizontal and a lower half that turns into the lower one.
const BoxCase kBoxCases[] = {
    {0xB3, kSingle, kSingle, kNone, kNone, 1},      // │
    {0xB4, kSingle, kSingle, kSingle, kNone, 1},    // ┤
    {0xB5, kSingle, kSingle, kDouble, kNone, 1},    // ╡
    {0xB6, kDouble, kDouble, kSingle, kNone, 2},    // ╢
    {0xB7, kNone, kDouble, kSingle, kNone, 1},      // ╖
    {0xB8, kNone, kSingle, kDouble, kNone, 1},      // ╕
    {0xB9, kDouble, kDouble, kDouble, kNone, 3},    // ╣
    {0xBA, kDouble, kDouble, kNone, kNone, 2},      // ║
    {0xBB, kNone, kDouble, kDouble, kNone, 2},      // ╗
    {0xBC, kDouble, kNone, kDouble, kNone, 2},      // ╝
    {0xBD, kDouble, kNone, kSingle, kNone, 1},      // ╜
    {0xBE, kSingle, kNone, kDouble, kNone, 1},      // ╛
    {0xBF, kNone, kSingle, kSingle, kNone, 1},      // ┐
    {0xC0, kSingle, kNone, kNone, kSingle, 1},      // └
    {0xC1, kSingle, kNone, kSingle, kSingle, 1},    // ┴
    {0xC2, kNone, kSingle, kSingle, kSingle, 1},    // ┬
    {0xC3, kSingle, kSingle, kNone, kSingle, 1},    // ├
    {0xC4, kNone, kNone, kSingle, kSingle, 1},      // ─
    {0xC5, kSingle, kSingle, kSingle, kSingle, 1},  // ┼
    {0xC6, kSingle, kSingle, kNone, kDouble, 1},    // ╞
    {0xC7, kDouble, kDouble, kNone, kSingle, 2},    // ╟
    {0xC8, kDouble, kNone, kNone, kDouble, 2},      // ╚
    {0xC9, kNone, kDouble, kNone, kDouble, 2},      // ╔
    {0xCA, kDouble, kNone, kDouble, kDouble, 3},    // ╩
    {0xCB, kNone, kDouble, kDouble, kDouble, 3},    // ╦
    {0xCC, kDouble, kDouble, kNone, kDouble, 3},    // ╠
    {0xCD, kNone, kNone, kDouble, kDouble, 2},      // ═
    {0xCE, kDouble, kDouble, kDouble, kDouble, 4},  // ╬
    {0xCF, kSingle, kNone, kDouble, kDouble, 2},    // ╧
    {0xD0, kDouble, kNone, kSingle, kSingle, 1},    // ╨
    {0xD1, kNone, kSingle, kDouble, kDouble, 2},    // ╤
    {0xD2, kNone, kDouble, kSingle, kSingle, 1},    // ╥
    {0xD3, kDouble, kNone, kNone, kSingle, 1},      // ╙
    {0xD4, kSingle, kNone, kNone, kDouble, 1},      // ╘
    {0xD5, kNone, kSingle, kNone, kDouble, 1},      // ╒
    {0xD6, kNone, kDouble, kNone, kSingle, 1},      // ╓
    {0xD7, kDouble, kDouble, kSingle, kSingle, 1},  // ╫
    {0xD8, kSingle, kSingle, kDouble, kDouble, 1},  // ╪
    {0xD9, kSingle, kNone, kSingle, kNone, 1},      // ┘
    {0xDA, kNone, kSingle, kNone, kSingle, 1},      // ┌
};

TEST(Font8x8, BoxDrawingReachesExactlyTheEdgesItNames) {
  for (const BoxCase& c : kBoxCases) {
    const Glyph& g = glyph(c.code);
    // The comparison is exact, so a missing line fails and so does an extra pixel. Since all cells
    // share the same crossings, a line leaving one cell meets the line entering the next, and an
    // edge with kNone must be dark.
    EXPECT_EQ(g[0], crossing(c.up)) << std::hex << c.code << " top edge";
    EXPECT_EQ(g[7], crossing(c.down)) << std::hex << c.code << " bottom edge";
    EXPECT_EQ(columnMask(g, 0), crossing(c.left)) << std::hex << c.code << " left edge";
    EXPECT_EQ(columnMask(g, 7), crossing(c.right)) << std::hex << c.code << " right edge";
  }
}

TEST(Font8x8, BoxDrawingStrokesAreUnbrokenAndStayOnTheirLines) {
  for (const BoxCase& c : kBoxCases) {
    const Glyph& g = glyph(c.code);
    // Strokes must join by sides: a line broken down to a corner touch shows a gap on screen.
    EXPECT_EQ(pieceCount(g, false), c.pieces) << std::hex << c.code;
    // Every pixel lies on a row of the horizontal lines or a column of the vertical lines.
    std::uint8_t rows = crossing(c.left) | crossing(c.right);
    // Left and right arms select rows, up and down arms select columns. For ═ that is rows 0x28
    // and columns 0, so row 3 between the two lines has to stay dark.
    std::uint8_t columns = crossing(c.up) | crossing(c.down);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        bool onLine = ((rows & (0x80 >> y)) != 0) || ((columns & (0x80 >> x)) != 0);
        // Only lit pixels are tested. A dark pixel on a line is accepted here, as lines may end or
        // leave gaps inside the cell; breaks show up in the piece count instead.
        EXPECT_TRUE(!lit(g, x, y) || onLine) << std::hex << c.code << " pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
