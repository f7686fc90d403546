// The surface on a terminal without inline images: the cells it covers and our own half-block
// rendering, in which thin lines and single pixels survive the scaling.
#include <gtest/gtest.h>

#include "hosts/terminal/cell_art.h"
#include "platform/pixel_surface.h"

namespace {

TEST(SurfaceArea, KeepsTheMonitorsFourToThree) {
  struct Case {
    int rows, columns, areaRows, areaColumns;
  };
  const Case cases[] = {{25, 80, 25, 66},
                        {50, 80, 30, 80},
                        {25, 200, 25, 66},
                        {60, 200, 60, 160},
                        {1000, 1000, 240, 640}};
  for (const Case& c : cases) {
    const hosts::CellArea a = hosts::surfaceArea(c.rows, c.columns);
    EXPECT_EQ(a.rows, c.areaRows) << c.rows << "x" << c.columns;
    EXPECT_EQ(a.columns, c.areaColumns) << c.rows << "x" << c.columns;
  }
}

class HalfBlocks : public ::testing::Test {
 protected:
  void SetUp() override { surface.open(true); }
  hosts::ArtCell cell(int row, int column) {
    return hosts::artCell(surface, area, hosts::CellSymbols::HalfBlocks, row, column);
  }
  platform::PixelSurface surface;
  hosts::CellArea area = hosts::surfaceArea(25, 80);  // 25 x 66: 9.6 pixel rows per half
};

TEST_F(HalfBlocks, ABlackSurfaceIsBlankCells) {
  for (int row = 0; row < area.rows; ++row) {
    for (int column = 0; column < area.columns; ++column) {
      const hosts::ArtCell c = cell(row, column);
      ASSERT_EQ(c.c, U' ');
      ASSERT_EQ(c.background, 0);
    }
  }
}

TEST_F(HalfBlocks, AOnePixelLineShowsInTheHalfItCrosses) {
  surface.setDrawColour(4);
  surface.drawLine(0, 100, 639, 100);  // half 10 (pixels 96 to 105): the top of row 5
  for (int column = 0; column < area.columns; ++column) {
    const hosts::ArtCell c = cell(5, column);
    EXPECT_EQ(c.c, U'\u2580') << column;
    EXPECT_EQ(c.foreground, 4) << column;
    EXPECT_EQ(c.background, 0) << column;
    EXPECT_EQ(cell(4, column).c, U' ');
    EXPECT_EQ(cell(6, column).c, U' ');
  }
}

TEST_F(HalfBlocks, AVerticalLineFillsItsColumnAndAPixelIsNotLost) {
  surface.setDrawColour(14);
  surface.drawLine(0, 0, 0, 479);
  surface.plotPixel(330, 250, 15);  // column 34 (330 * 66 / 640), half 26: the top of row 13
  for (int row = 0; row < area.rows; ++row) {
    EXPECT_EQ(cell(row, 0).c, U' ') << row;
    EXPECT_EQ(cell(row, 0).background, 14) << row;
  }
  const hosts::ArtCell dot = cell(13, 34);
  EXPECT_EQ(dot.c, U'\u2580');
  EXPECT_EQ(dot.foreground, 15);
  EXPECT_EQ(dot.background, 0);
}

TEST_F(HalfBlocks, ATraceColourWinsOverGreyAndWhiteAndElseTheMostFrequentColour) {
  // A grey bar with black text shows grey; a thin green line in the same half wins over it,
  // as a trace wins over an axis.
  surface.setSolidFill(7);
  surface.fillRect(0, 0, 639, 7);  // the top half of row 0 is pixel rows 0 to 8
  surface.setDrawColour(0);
  surface.drawText(8, 0, "Datei");
  EXPECT_EQ(cell(0, 1).foreground, 7);
  EXPECT_EQ(cell(0, 1).c, U'\u2580');
  surface.setDrawColour(2);
  surface.drawLine(0, 8, 639, 8);
  EXPECT_EQ(cell(0, 1).foreground, 2);
  EXPECT_EQ(cell(0, 1).c, U'\u2580');
  // Of two trace colours the one with more pixels.
  surface.setDrawColour(12);
  surface.drawLine(0, 6, 639, 6);
  surface.drawLine(0, 7, 639, 7);
  EXPECT_EQ(cell(0, 1).foreground, 12);
}

}  // namespace
