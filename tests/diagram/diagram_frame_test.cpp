// The diagram frame on the surface: axes, scale marks and numbers, warn lines, texts, legend.
#include "diagram/diagram_frame.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "diagram/surface_checks.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

using platform::Real;
using platform::operator""_cp;

namespace {

using diagram_checks::countColour;
using diagram_checks::pixel;
using diagram_checks::textAt;

class DiagramFrameTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    setDefaults();
    settings.displayMode = "D";
  }
};

struct MarkRow {
  int step;
  int count;
  int half;
};

// Column (or row) offset from the axis -> half-length, as a set of rows drawn in one colour
// leaves it: where rows meet, the longest mark shows.
std::map<int, int> expectedMarks(const std::vector<MarkRow>& rows) {
  std::map<int, int> out;
  for (const MarkRow& r : rows) {
    for (int k = 1; k <= r.count; ++k)
      out[k * r.step] = std::max(out[k * r.step], r.half);
  }
  return out;
}

// Offsets t of the X marks on the surface with their half-lengths: white pixels reaching the
// same length above and below the axis at x 30 + t.
std::map<int, int> xMarksOnSurface() {
  std::map<int, int> out;
  for (int x = 31; x < 640; ++x) {
    int up = 0;
    while (up < 12 && pixel(x, 449 - up) == 15)
      ++up;
    int down = 0;
    while (down < 12 && pixel(x, 451 + down) == 15)
      ++down;
    EXPECT_EQ(up, down) << "mark at x " << x;
    if (up > 0) out[x - 30] = up;
  }
  return out;
}

// Offsets t of the Y marks with their half-lengths, measured left of the axis at y 450 - t,
// along the axis (above it, "U in V" reaches past x 29).
std::map<int, int> yMarksOnSurface() {
  std::map<int, int> out;
  for (int y = 40; y < 450; ++y) {
    int left = 0;
    while (left < 12 && pixel(29 - left, y) == 15)
      ++left;
    if (left > 0) out[450 - y] = left;
  }
  return out;
}

const std::vector<MarkRow> kXRows10 = {{10, 59, 2}, {30, 20, 4}, {60, 10, 5}};
const std::vector<MarkRow> kXRows14 = {{7, 85, 2}, {42, 14, 5}};
const std::vector<MarkRow> kYRows2 = {{20, 20, 2}, {100, 4, 4}, {200, 2, 5}};
const std::vector<MarkRow> kYRows5 = {{7, 58, 2}, {35, 10, 4}, {70, 5, 5}};

TEST_F(DiagramFrameTest, DefaultFrameAxesMarksAndNumbers) {
  drawDiagramFrame();
  ASSERT_TRUE(machine().surface.isOpen());
  EXPECT_EQ(plotArea.originX, 30);
  EXPECT_EQ(plotArea.width, 600);
  EXPECT_EQ(pixelsPerVolt, 200);

  // The Y axis from (30, 40) to (30, 450), the X axis from (30, 450) to (630, 450).
  EXPECT_EQ(countColour(15, 30, 40, 30, 450), 411);
  EXPECT_EQ(pixel(30, 39), 0);
  EXPECT_EQ(countColour(15, 30, 450, 630, 450), 601);
  EXPECT_EQ(pixel(631, 450), 0);

  const std::map<int, int> xMarks = expectedMarks(kXRows10);
  EXPECT_EQ(xMarks.size(), 60u);  // every tenth pixel from 10 to 600
  EXPECT_EQ(xMarksOnSurface(), xMarks);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_TRUE(textAt(87 + 60 * (k - 1), 460, std::to_string(k), 15));
  }

  EXPECT_EQ(yMarksOnSurface(), expectedMarks(kYRows2));
  // Right of the axis the marks reach as far, except where the red line at y 250 covers them.
  EXPECT_EQ(countColour(15, 31, 350, 34, 350), 4);
  EXPECT_EQ(pixel(35, 350), 0);
  EXPECT_EQ(countColour(15, 31, 50, 35, 50), 5);
  EXPECT_EQ(countColour(4, 31, 250, 35, 250), 5);
  EXPECT_TRUE(textAt(0, 248, "1", 15));
  EXPECT_TRUE(textAt(0, 48, "2", 15));
}

TEST_F(DiagramFrameTest, DefaultFrameWarnLinesTextsAndLegend) {
  drawDiagramFrame();
  for (int y : {250, 160}) {
    EXPECT_EQ(countColour(4, 31, y, 630, y), 600) << y;
    EXPECT_EQ(pixel(30, y), 15) << y;
    EXPECT_EQ(pixel(631, y), 0) << y;
  }
  EXPECT_EQ(countColour(4, 0, 0, 639, 479), 1200);

  EXPECT_TRUE(textAt(0, 20, "U in V", 15));
  EXPECT_TRUE(textAt(569, 472, "t in", 15));
  EXPECT_TRUE(textAt(614, 472, "h", 15));
  EXPECT_TRUE(textAt(200, 20, "Meßobjekt: "_cp, 15));
  EXPECT_TRUE(textAt(300, 20, "Akku 700mAh", 15));

  // Channel 1: "K" at x 513 and "1" at x 518 in light blue; the cells overlap.
  for (int y = 20; y < 28; ++y) {
    for (int x = 510; x < 530; ++x) {
      const bool k = x >= 513 && x < 521 && diagram_checks::glyphBit('K', x - 513, y - 20);
      const bool one = x >= 518 && x < 526 && diagram_checks::glyphBit('1', x - 518, y - 20);
      EXPECT_EQ(pixel(x, y), k || one ? 9 : 0) << x << ", " << y;
    }
  }
  EXPECT_EQ(machine().surface.drawColour(), 9);  // left at the last legend colour
}

TEST_F(DiagramFrameTest, ClearsTheTextScreen) {
  writeText("Inhalt");
  drawDiagramFrame();
  EXPECT_EQ(testing_support::rowText(1), std::string(80, ' '));
}

struct XScaleCase {
  Real xScale;
  std::vector<MarkRow> rows;
  bool numberLine14;  // the one text of the 14 scale
  bool numbers10;     // the numbers 1 to 10
};

void PrintTo(const XScaleCase& c, std::ostream* os) {
  *os << "X-Skala " << c.xScale;
}

class XScaleTest : public DiagramFrameTest, public ::testing::WithParamInterface<XScaleCase> {};

TEST_P(XScaleTest, MarksAndNumbersOnlyForTheTwoScales) {
  const XScaleCase& c = GetParam();
  settings.xScale = c.xScale;
  drawDiagramFrame();
  EXPECT_EQ(xMarksOnSurface(), expectedMarks(c.rows));
  const std::string line14 =
      "1    2    3     4    5    6     7    8    9    10   11   12    13   14";
  // The line runs on under "t in" and "h" (x 569 on); its first 62 characters stand alone.
  if (c.numberLine14) {
    EXPECT_TRUE(textAt(67, 470, line14.substr(0, 62), 15));
  }
  if (c.numbers10) {
    for (int k = 1; k <= 10; ++k)
      EXPECT_TRUE(textAt(27 + 60 * k, 460, std::to_string(k), 15));
  }
  if (!c.numberLine14 && !c.numbers10) {
    EXPECT_EQ(countColour(15, 0, 456, 639, 471), 0);
    EXPECT_EQ(countColour(15, 0, 472, 568, 479), 0);
  }
  // The unit texts are drawn with every scale.
  if (!c.numberLine14) {
    EXPECT_TRUE(textAt(569, 472, "t in", 15));
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, XScaleTest,
                         ::testing::Values(XScaleCase{14.0, kXRows14, true, false},
                                           XScaleCase{10.0, kXRows10, false, true},
                                           XScaleCase{12.0, {}, false, false},
                                           XScaleCase{10.000001, {}, false, false}));

TEST_F(DiagramFrameTest, XScale14MarksCountAndPlaces) {
  settings.xScale = 14.0;
  drawDiagramFrame();
  const std::map<int, int> marks = xMarksOnSurface();
  int longMarks = 0;
  for (const auto& [t, half] : marks)
    longMarks += half == 5;
  EXPECT_EQ(marks.size(), 85u);  // the 42-steps fall on 7-steps
  EXPECT_EQ(longMarks, 14);
  EXPECT_EQ(marks.begin()->first + 30, 37);
  EXPECT_EQ(marks.rbegin()->first + 30, 625);
}

TEST_F(DiagramFrameTest, YScale5SetsSeventyPixelsPerVolt) {
  settings.yScale = 5.0;
  drawDiagramFrame();
  EXPECT_EQ(pixelsPerVolt, 70);
  EXPECT_EQ(yMarksOnSurface(), expectedMarks(kYRows5));
  const int ys[] = {378, 308, 238, 168, 98};
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(textAt(0, ys[i], std::to_string(i + 1), 15));
  EXPECT_EQ(countColour(15, 0, 40, 7, 449), countColour(15, 0, 98, 7, 385));  // no other numbers
}

TEST_F(DiagramFrameTest, OtherYScaleDrawsNoMarksAndKeepsTheScale) {
  drawDiagramFrame();
  ASSERT_EQ(pixelsPerVolt, 200);
  settings.yScale = 3.0;
  drawDiagramFrame();
  EXPECT_TRUE(yMarksOnSurface().empty());
  EXPECT_EQ(countColour(15, 0, 40, 7, 449), 0);  // no numbers at the Y axis
  EXPECT_EQ(pixelsPerVolt, 200);
  EXPECT_EQ(countColour(4, 31, 250, 630, 250), 600);  // the warn lines still use 200

  settings.yScale = 5.0;
  drawDiagramFrame();
  settings.yScale = 2.0000001;
  drawDiagramFrame();
  EXPECT_EQ(pixelsPerVolt, 70);
}

struct WarnCase {
  const char* name;
  Real yScale;
  Real warnMin;
  Real warnMax;
  std::vector<int> rows;  // rows of red lines from x 31 to 630
};

void PrintTo(const WarnCase& c, std::ostream* os) {
  *os << c.name;
}

class WarnLineTest : public DiagramFrameTest, public ::testing::WithParamInterface<WarnCase> {};

TEST_P(WarnLineTest, HeightTruncatedThenTakenFromTheBottom) {
  const WarnCase& c = GetParam();
  settings.yScale = c.yScale;
  settings.warnMin = c.warnMin;
  settings.warnMax = c.warnMax;
  drawDiagramFrame();
  for (int y : c.rows) {
    EXPECT_EQ(countColour(4, 31, y, 630, y), 600) << c.name << " y " << y;
    EXPECT_EQ(pixel(30, y), 15) << c.name << " y " << y;
  }
  EXPECT_EQ(countColour(4, 0, 0, 639, 479), 600 * static_cast<int>(c.rows.size())) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Values, WarnLineTest,
    ::testing::Values(WarnCase{"defaults", 2.0, 1.0, 1.45, {250, 160}},
                      // 1.45 V x 70 = 101.5: 450 - 101 = 349 (a trace point there lies at 348).
                      WarnCase{"scale5", 5.0, 1.0, 1.45, {380, 349}},
                      // 1.0025 V x 200 = 200.5: the line stays at 250.
                      WarnCase{"fraction", 2.0, 1.0025, 1.45, {250, 160}},
                      // 2.5 V x 200 = 500: y -50 lies above the screen.
                      WarnCase{"aboveScreen", 2.0, 1.0, 2.5, {250}},
                      // No frame with 2 or 5 yet: 0 pixels per volt puts both on the X axis.
                      WarnCase{"noScaleYet", 3.0, 1.0, 1.45, {450}}),
    [](const auto& named) { return std::string(named.param.name); });

TEST_F(DiagramFrameTest, UnitTextFollowsXUnitExactly) {
  const std::map<std::string, std::string> units = {
      {"h", "h"}, {"m", "min"}, {"s", "sec"}, {"x", ""}, {"hh", ""}};
  for (const auto& [unit, text] : units) {
    settings.xUnit = unit;
    drawDiagramFrame();
    EXPECT_TRUE(textAt(569, 472, "t in", 15)) << unit;
    if (text.empty()) {
      EXPECT_EQ(countColour(15, 601, 472, 639, 479), 0) << unit;
    } else {
      EXPECT_TRUE(textAt(614, 472, text, 15)) << unit;
    }
  }
}

TEST_F(DiagramFrameTest, EightLegendEntriesInTheirColours) {
  settings.channelCount = 8;
  drawDiagramFrame();
  for (int n = 1; n <= 8; ++n) {
    const int kx = 498 + 15 * n;
    const int colour = channelTable[n].traceColour;
    for (int y = 20; y < 28; ++y) {
      for (int x = kx; x < kx + 13; ++x) {
        const bool k = x < kx + 8 && diagram_checks::glyphBit('K', x - kx, y - 20);
        const bool digit =
            x >= kx + 5 && diagram_checks::glyphBit(static_cast<char>('0' + n), x - kx - 5, y - 20);
        EXPECT_EQ(pixel(x, y), k || digit ? colour : 0) << "channel " << n << " at " << x;
      }
    }
  }
  EXPECT_EQ(countColour(0, 631, 20, 639, 27), 9 * 8);  // "8" ends at x 630
  EXPECT_EQ(machine().surface.drawColour(), 14);
}

TEST_F(DiagramFrameTest, NoChannelsNoLegend) {
  settings.channelCount = 0;
  drawDiagramFrame();
  EXPECT_EQ(countColour(0, 500, 20, 639, 27), 140 * 8);
  EXPECT_EQ(machine().surface.drawColour(), 15);
}

TEST_F(DiagramFrameTest, RedrawClearsTraces) {
  drawDiagramFrame();
  plotPixel(100, 300, 9);
  drawDiagramFrame();
  EXPECT_EQ(pixel(100, 300), 0);
  EXPECT_EQ(pixelsPerVolt, 200);
}

TEST_F(DiagramFrameTest, FailedOpenWritesGrafikfehler) {
  hosts::HeadlessHost::Options options;
  options.graphicsAvailable = false;
  useScript("", options);
  setDefaults();
  settings.displayMode = "D";
  pixelsPerVolt = 70;
  drawDiagramFrame();
  EXPECT_FALSE(machine().surface.isOpen());
  EXPECT_EQ(testing_support::screenText(1, 1, 13), "Grafikfehler ");
  EXPECT_EQ(machine().screen.cursorColumn(), 1);
  EXPECT_EQ(machine().screen.cursorRow(), 2);
  EXPECT_EQ(plotArea.originX, 30);
  EXPECT_EQ(plotArea.width, 600);
  EXPECT_EQ(pixelsPerVolt, 70);
  EXPECT_EQ(countColour(0, 0, 0, 639, 479), 640 * 480);
}

}  // namespace
