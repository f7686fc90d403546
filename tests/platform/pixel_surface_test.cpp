// The graphics surface: lines, rectangles, clipping, text and the open/closed state.
#include "platform/pixel_surface.h"

#include <gtest/gtest.h>
#include <ostream>

#include <memory>
#include <string>

#include "platform/font8x8.h"

namespace {

using platform::PixelSurface;

// Walks the whole pixel buffer, so a test can compare an area with plain arithmetic instead of
// checking single points.
int countColour(const PixelSurface& s, int colour) {
  int n = 0;
  for (std::uint8_t p : s.pixels())
    n += p == colour;
  return n;
}

TEST(PixelSurface, OpenClearsAndSetsTheDefaults) {
  PixelSurface s;
  s.open(true);
  s.setDrawColour(4);
  s.setSolidFill(3);
  s.drawLine(0, 0, 639, 479);
  s.open(true);  // opening while open starts afresh
  EXPECT_TRUE(s.isOpen());
  EXPECT_EQ(s.takeResult(), 0);
  EXPECT_EQ(s.drawColour(), 15);
  EXPECT_EQ(s.fillColour(), 15);
  EXPECT_EQ(s.backgroundColour(), 0);
  // Every one of the 640 x 480 pixels must be 0 again, so the line drawn before the second open
  // has to be gone.
  EXPECT_EQ(countColour(s, 0), PixelSurface::kWidth * PixelSurface::kHeight);
}

TEST(PixelSurface, FailedOpenLeavesItClosedWithAResult) {
  PixelSurface s;
  // The argument decides whether opening succeeds, so the failure path runs without a real
  // display.
  s.open(false);
  EXPECT_FALSE(s.isOpen());
  EXPECT_NE(s.takeResult(), 0);
  EXPECT_EQ(s.takeResult(), 0);  // reading clears it
}

TEST(PixelSurface, DrawingWhileClosedChangesNothing) {
  PixelSurface s;
  const std::uint64_t before = s.generation();
  s.setDrawColour(4);
  s.drawLine(0, 0, 10, 10);
  s.fillRect(0, 0, 5, 5);
  s.plotPixel(3, 3, 9);
  s.drawText(0, 0, "AB");
  EXPECT_EQ(s.generation(), before);
  EXPECT_EQ(countColour(s, 0), PixelSurface::kWidth * PixelSurface::kHeight);
  // This read also clears the result, so the non-zero one after close() below can come only from
  // close() itself.
  EXPECT_NE(s.takeResult(), 0);
  s.close();
  EXPECT_NE(s.takeResult(), 0);  // closing a closed surface leaves a result
}

TEST(PixelSurface, LinesIncludeBothEnds) {
  struct Case {
    int x1, y1, x2, y2, pixels;
  };
  // The expected count is the longer of the two extents plus one: 450 - 40 + 1 = 411 for the first
  // case, and max(10, 5) + 1 = 11 for the slanted one. The last case is the slanted line reversed,
  // which must give the same count.
  const Case cases[] = {
      {30, 40, 30, 450, 411}, {30, 450, 630, 450, 601}, {5, 5, 5, 5, 1},
      {10, 10, 20, 15, 11},   {20, 15, 10, 10, 11},
  };
  for (const Case& c : cases) {
    PixelSurface s;
    s.open(true);
    s.setDrawColour(15);
    s.drawLine(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(countColour(s, 15), c.pixels);
    EXPECT_EQ(s.pixel(c.x1, c.y1), 15);
    EXPECT_EQ(s.pixel(c.x2, c.y2), 15);
  }
}

TEST(PixelSurface, RectanglesIncludeTheirCornersAndClip) {
  PixelSurface s;
  s.open(true);
  s.setSolidFill(7);
  s.fillRect(125, 13, 190, 36);
  // Both corners belong to the rectangle: 190 - 125 + 1 = 66 columns and 36 - 13 + 1 = 24 rows.
  EXPECT_EQ(countColour(s, 7), 66 * 24);
  EXPECT_EQ(s.pixel(125, 13), 7);
  EXPECT_EQ(s.pixel(190, 36), 7);
  EXPECT_EQ(s.pixel(191, 36), 0);
  s.setSolidFill(2);
  s.fillRect(30, 472, 390, 482);  // the bottom rows lie below the screen
  // Columns 30 to 390 make 361, and of rows 472 to 482 only 472 to 479 are on the screen, which
  // makes 8.
  EXPECT_EQ(countColour(s, 2), 361 * 8);
  s.setSolidFill(3);
  s.fillRect(-10, -10, 2, 2);
  // Only columns 0 to 2 and rows 0 to 2 are left after clipping, 3 x 3 pixels.
  EXPECT_EQ(countColour(s, 3), 9);
}

TEST(PixelSurface, LinesClipAtEveryEdge) {
  PixelSurface s;
  s.open(true);
  s.setDrawColour(9);
  s.drawLine(-50, 100, 700, 100);
  // The line spans 751 columns, of which 0 to 639 are visible.
  EXPECT_EQ(countColour(s, 9), 640);
  s.setDrawColour(10);
  s.drawLine(200, -50, 200, 500);
  EXPECT_EQ(countColour(s, 10), 480);  // crossing the first line overwrote one pixel
  s.setDrawColour(11);
  s.drawLine(31, -50, 32, -40);  // entirely above the screen
  EXPECT_EQ(countColour(s, 11), 0);
  // Each of these points lies just outside a limit; 639 and 479 are the last valid coordinates.
  s.plotPixel(640, 0, 12);
  s.plotPixel(0, 480, 12);
  s.plotPixel(-1, -1, 12);
  EXPECT_EQ(countColour(s, 12), 0);
}

TEST(PixelSurface, TextSetsOnlyGlyphPixels) {
  PixelSurface s;
  s.open(true);
  s.setSolidFill(1);
  // The fill is four cells wide and the text takes three, so the last cell shows whether drawing
  // runs past the end of the text.
  s.fillRect(0, 0, 31, 7);
  s.setDrawColour(14);
  s.drawText(0, 0, "A B");
  int expected = 0;
  // The blank is left out of the sum, so the count below also demands that its glyph sets no
  // pixel.
  for (unsigned char c : {'A', 'B'}) {
    for (std::uint8_t row : platform::kFont8x8[c])
      expected += __builtin_popcount(row);
  }
  EXPECT_EQ(countColour(s, 14), expected);
  EXPECT_EQ(countColour(s, 1), 32 * 8 - expected);  // the blank and the gaps keep the fill
  // Glyph bit 7 is the leftmost pixel of the cell.
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      // "B" is the third character, so its cell starts at column 2 x 8 = 16. The mask runs from
      // 0x80 for column 0 to 0x01 for column 7.
      const bool on = platform::kFont8x8['B'][row] & (0x80 >> col);
      EXPECT_EQ(s.pixel(16 + col, row), on ? 14 : 1);
    }
  }
}

// A text kept back until its pixels are looked at gives the pixels of one set at once, whatever
// is drawn after it.
struct DrawnAfterText {
  // Becomes part of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the list cannot capture. It runs twice, each time
  // on a fresh surface, and must draw the same both times.
  void (*draw)(PixelSurface&);
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const DrawnAfterText& c, std::ostream* os) {
  *os << c.name;
}

class KeptBackText : public ::testing::TestWithParam<DrawnAfterText> {
 protected:
  // The switch is static and so shared by all surfaces; it is put back after each case, also after
  // a failed one, for the tests that follow.
  void TearDown() override { PixelSurface::setDeferredText(true); }
};

TEST_P(KeptBackText, GivesThePixelsOfTheTextSetAtOnce) {
  auto at = [](bool deferred) {
    // Set before the surface exists, so everything the case draws runs under one mode.
    PixelSurface::setDeferredText(deferred);
    auto s = std::make_unique<PixelSurface>();
    s->open(true);
    s->setDrawColour(12);
    s->drawLine(0, 470, 639, 479);  // something under the texts for the fills to erase
    s->setDrawColour(15);
    GetParam().draw(*s);
    return s;
  };
  const auto once = at(false);
  const auto kept = at(true);
  EXPECT_TRUE(once->pixels() == kept->pixels());
  // Two surfaces that had lost everything would also be equal. 15 and 7 are the colours the cases
  // draw with, so something in one of them must be left.
  EXPECT_GT(countColour(*once, 15) + countColour(*once, 7), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeptBackText,
    ::testing::Values(
        DrawnAfterText{"status_lines_each_erased",
                       [](PixelSurface& s) {
                         // The middle text has 22 characters and ends in column 205, so the third
                         // round's fill has to erase more than its own short text covers.
                         for (int n = 0; n < 3; ++n) {
                           s.setSolidFill(0);
                           s.fillRect(30, 472, 390, 482);
                           s.drawText(30, 472, n == 1 ? "Start: 1:2:3,4  Nr: 88" : "Nr: 9");
                           s.drawLine(31 + n, 100, 32 + n,
                                      200);  // apart from the text
                         }
                       }},
        DrawnAfterText{"fill_short_of_the_last_column",
                       [](PixelSurface& s) {
                         s.drawText(30, 472, "0123456789");
                         s.setSolidFill(0);
                         // Ten glyphs reach from column 30 to 109 and the last starts at 102, so a
                         // fill up to 104 must not count as covering the text.
                         s.fillRect(30, 472, 104, 482);  // the last glyph's columns 3 to 7 stay
                       }},
        DrawnAfterText{"fill_short_of_the_first_row",
                       [](PixelSurface& s) {
                         s.drawText(30, 472, "8888");
                         s.setSolidFill(0);
                         // Starts one row below the top of the text, so row 472 of the glyphs has
                         // to survive.
                         s.fillRect(30, 473, 390, 482);
                       }},
        DrawnAfterText{"line_through_the_text_then_a_covering_fill",
                       [](PixelSurface& s) {
                         s.drawText(30, 472, "WWWW");
                         s.drawLine(20, 475, 60, 475);
                         s.setSolidFill(0);
                         // The text covers columns 30 to 61 and the line starts at 20. The fill
                         // takes both from column 40 on; what lies left of it must stay, with the
                         // line over the glyphs.
                         s.fillRect(40, 472, 80, 479);
                       }},
        DrawnAfterText{"pixel_in_a_cell_read_and_set",
                       [](PixelSurface& s) {
                         s.drawText(100, 200, "Ab");
                         s.plotPixel(101, 201, 7);
                         s.setSolidFill(0);
                         s.fillRect(0, 0, 639, 479);
                         // The pixel read that follows looks into the cell of "c", so this text
                         // has to be on the surface before the last fill erases half of it.
                         s.drawText(100, 200, "cd");
                         (void)s.pixel(101, 201);
                         s.fillRect(100, 200, 107, 207);  // over "c" only
                       }},
        DrawnAfterText{"partly_off_the_screen",
                       [](PixelSurface& s) {
                         // Four cells from column 620 would end at 651 and the rows at 483, so the
                         // text is cut at the right and at the bottom; the next one is cut at the
                         // left and at the top.
                         s.drawText(620, 476, "HHHH");
                         s.drawText(-12, -4, "HHHH");
                         s.setSolidFill(0);
                         s.fillRect(620, 476, 700,
                                    500);  // clipped, still over all it shows
                         s.plotPixel(5, 2, 15);
                       }},
        DrawnAfterText{"wholly_off_the_screen",
                       [](PixelSurface& s) {
                         s.drawText(10, -20, "XX");
                         s.drawLine(0, 0, 639, 0);
                         s.drawText(10, 10, "Y");
                       }},
        DrawnAfterText{"one_text_over_another",
                       [](PixelSurface& s) {
                         s.drawText(30, 472, "AAAA");
                         s.setDrawColour(7);
                         // Lies exactly over the second and third "A". The fill below must remove
                         // both layers there and leave the outer two letters alone.
                         s.drawText(38, 472, "BB");
                         s.setSolidFill(0);
                         s.fillRect(38, 472, 53, 479);
                       }},
        DrawnAfterText{"closed_and_opened",
                       [](PixelSurface& s) {
                         // Must not turn up again after the surface is closed and reopened, since
                         // opening clears the screen.
                         s.drawText(30, 30, "vor dem Schliessen");
                         s.close();
                         s.fillRect(0, 0, 639, 479);  // closed: changes nothing
                         s.open(true);
                         s.drawText(30, 50, "nach dem Oeffnen");
                         s.drawText(30, 60, "und noch einer");
                         s.setSolidFill(3);
                         // Ends inside the first new text, whose rows are 50 to 57: rows 56 and 57
                         // stay, and so does the whole text at row 60.
                         s.fillRect(0, 0, 639, 55);
                       }},
        DrawnAfterText{"longer_than_a_status_line",
                       [](PixelSurface& s) {
                         // 150 cells are 1200 pixels wide, so only the first 80 characters are
                         // visible.
                         const std::string line(150, '#');
                         s.drawText(0, 300, line);
                         s.setSolidFill(0);
                         s.fillRect(0, 300, 639, 307);
                         s.drawText(0, 320, line);
                       }}),
    [](const auto& named) { return std::string(named.param.name); });

}  // namespace
