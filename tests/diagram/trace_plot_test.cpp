// Trace plotting: the points and lines of each channel, their heights, and the status line.
#include "diagram/trace_plot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "diagram/diagram_frame.h"
#include "diagram/surface_checks.h"
#include "platform/graphics.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

using platform::Real;

namespace {

using diagram_checks::copyOfSurface;
using diagram_checks::pixel;
using diagram_checks::PixelSurface;
using diagram_checks::surfaceEquals;
using diagram_checks::textAt;
using testing_support::at;

class TracePlotTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    openDiagram();
  }
  void openDiagram(std::uint32_t clock = at(12, 0, 0)) {
    hosts::HeadlessHost::Options options;
    options.startHundredths = clock;
    useScript("", options);
    setDefaults();
    settings.displayMode = "D";
    drawDiagramFrame();
  }
  // One sample with the channels' readings set directly (the plotting step, as the scan runs it
  // after each channel's read).
  void plotReadings(const std::vector<Real>& volts) {
    sampleNo = static_cast<std::int16_t>(sampleNo + 1);
    for (std::size_t i = 0; i < volts.size(); ++i) {
      const auto n = static_cast<std::uint8_t>(i + 1);
      channelTable[n].value = volts[i];
      plotChannel(n);
    }
  }
};

TEST_F(TracePlotTest, FirstPointIsAPixelThenLinesFromThePreviousColumn) {
  PixelSurface expected = copyOfSurface();
  plotReadings({1.0});
  expected.plotPixel(31, 250, 9);
  EXPECT_TRUE(surfaceEquals(expected));
  plotReadings({1.5});
  expected.setDrawColour(9);
  expected.drawLine(31, 250, 32, 150);
  EXPECT_TRUE(surfaceEquals(expected));
  EXPECT_EQ(lastPlotY[1], 150);
  EXPECT_EQ(machine().surface.drawColour(), 9);
}

TEST_F(TracePlotTest, ChannelsAreJoinedOnlyToThemselves) {
  settings.channelCount = 3;
  PixelSurface expected = copyOfSurface();
  plotReadings({0.5, 1.25, 0.75});  // eighths of a volt: exact heights
  plotReadings({0.625, 1.125, 0.75});
  plotReadings({0.375, 1.375, 0.75});
  // Sample by sample, channel after channel, as the plotting runs.
  expected.plotPixel(31, 350, 9);
  expected.plotPixel(31, 200, 10);
  expected.plotPixel(31, 300, 11);
  const int ys[2][3] = {{325, 225, 300}, {375, 175, 300}};
  const int previous[2][3] = {{350, 200, 300}, {325, 225, 300}};
  for (int s = 0; s < 2; ++s) {
    for (int n = 0; n < 3; ++n) {
      expected.setDrawColour(9 + n);
      expected.drawLine(31 + s, previous[s][n], 32 + s, ys[s][n]);
    }
  }
  EXPECT_TRUE(surfaceEquals(expected));
}

struct HeightCase {
  Real yScale;
  Real volts;
  std::int16_t y;
};

void PrintTo(const HeightCase& c, std::ostream* os) {
  *os << c.volts << " V of " << c.yScale << " V: y " << c.y;
}

class PlotHeightTest : public TracePlotTest, public ::testing::WithParamInterface<HeightCase> {};

// The difference bottom - pixelsPerVolt x v is truncated (the warn lines truncate the product).
TEST_P(PlotHeightTest, DifferenceTruncated) {
  const HeightCase& c = GetParam();
  settings.yScale = c.yScale;
  drawDiagramFrame();
  plotReadings({c.volts});
  EXPECT_EQ(plotY, c.y);
  EXPECT_EQ(lastPlotY[1], c.y);
  if (c.y >= 0) {
    EXPECT_EQ(pixel(31, c.y), 9);
  }
}

INSTANTIATE_TEST_SUITE_P(Readings, PlotHeightTest,
                         ::testing::Values(HeightCase{2.0, 1.0, 250}, HeightCase{2.0, 1.45, 160},
                                           HeightCase{2.0, 1.0025, 249},  // 249.5
                                           HeightCase{2.0, 0.0, 450},     // on the X axis
                                           HeightCase{2.0, 2.05, 40},     // top of the Y axis
                                           HeightCase{2.0, 2.2525, 0},    // -0.5 truncates to 0
                                           HeightCase{2.0, 2.5, -50},     // above the screen
                                           HeightCase{5.0, 5.0, 100},
                                           HeightCase{5.0, 5.00366568914956, 99},  // 99.7434
                                           HeightCase{5.0, 1.45, 348}));           // 348.5

TEST_F(TracePlotTest, WithoutAScaleEveryPointLiesOnTheAxis) {
  resetDiagramFrameState();
  settings.yScale = 3.0;
  drawDiagramFrame();
  ASSERT_EQ(pixelsPerVolt, 0);
  settings.channelCount = 2;
  plotReadings({1.0, 5.0});
  plotReadings({2.0, 0.3});
  EXPECT_EQ(lastPlotY[1], 450);
  EXPECT_EQ(lastPlotY[2], 450);
  EXPECT_EQ(pixel(31, 450), 10);  // channel 2 drawn last
  EXPECT_EQ(pixel(32, 450), 10);
}

TEST_F(TracePlotTest, HeightZeroStartsTheTraceAfresh) {
  plotReadings({2.25});  // 450 - 450 = 0
  EXPECT_EQ(lastPlotY[1], 0);
  EXPECT_EQ(pixel(31, 0), 9);
  PixelSurface expected = copyOfSurface();
  plotReadings({1.0});
  expected.plotPixel(32, 250, 9);
  EXPECT_TRUE(surfaceEquals(expected));
}

TEST_F(TracePlotTest, PointAboveTheScreenDrawsTheVisiblePartOfItsLine) {
  plotReadings({2.0});  // y 50
  PixelSurface expected = copyOfSurface();
  plotReadings({2.5});  // y -50
  expected.setDrawColour(9);
  expected.drawLine(31, 50, 32, -50);
  EXPECT_TRUE(surfaceEquals(expected));
  EXPECT_EQ(pixel(32, 0), 9);
}

TEST_F(TracePlotTest, SampleNumberRaisedFirstAndEmptyBusReadsZeroVolts) {
  // No converter on the port: CTS reads on, every answer bit 0.
  sampleNo = 0;
  PixelSurface expected = copyOfSurface();
  plotSample();
  EXPECT_EQ(sampleNo, 1);
  EXPECT_EQ(channelTable[1].value, 0.0);
  expected.plotPixel(31, 450, 9);
  EXPECT_TRUE(surfaceEquals(expected, 0, 459));
  plotSample();
  EXPECT_EQ(pixel(32, 450), 9);
  EXPECT_EQ(pixel(33, 450), 15);
}

TEST_F(TracePlotTest, NextRunJoinsFromColumn30AtTheLastHeight) {
  plotReadings({1.0});
  plotReadings({1.0});
  sampleNo = 0;  // a new run, or a continuous run starting again
  PixelSurface expected = copyOfSurface();
  plotReadings({0.5});
  expected.setDrawColour(9);
  expected.drawLine(30, 250, 31, 350);
  EXPECT_TRUE(surfaceEquals(expected));
}

TEST_F(TracePlotTest, RunOf601SamplesEndsAtX631AndResumesAt632) {
  // Unit "h" from 12:00: the run's last sample (601) at 21:59, Stop at 22:00, Alt-W at 22:01
  // (602) and the next step (603).
  useScript(
      "key alt-g\nkey alt-e\nwait 601m\nsnapshot ended\nkey alt-w\nwait 2m\n"
      "snapshot resumed\n");
  std::map<std::string, std::vector<int>> rows;  // colours of x 630 to 634 on the X axis
  std::map<std::string, std::int16_t> numbers;
  host().setSnapshotHandler([&](std::string_view name) {
    for (int x = 630; x <= 634; ++x)
      rows[std::string(name)].push_back(pixel(x, 450));
    numbers[std::string(name)] = sampleNo;
  });
  startMainLoop();
  EXPECT_EQ(turnUntilEnd(), 0);
  EXPECT_EQ(numbers["ended"], 601);
  EXPECT_EQ(rows["ended"], (std::vector<int>{9, 9, 0, 0, 0}));
  EXPECT_EQ(numbers["resumed"], 603);
  EXPECT_EQ(rows["resumed"], (std::vector<int>{9, 9, 9, 9, 0}));
}

TEST_F(TracePlotTest, NoChannelsOnlyTheNumberAndTheStatusLine) {
  settings.channelCount = 0;
  startText = "Start: 12:0:0,0";
  const PixelSurface expected = copyOfSurface();
  plotSample();
  EXPECT_EQ(sampleNo, 1);
  EXPECT_TRUE(surfaceEquals(expected, 0, 471));
  EXPECT_EQ(statusText, "Start: 12:0:0,0  Zeit: 12:0:0,0  Nr: 0");
}

TEST_F(TracePlotTest, StatusLineOfTheWorkedExample) {
  openDiagram(at(10, 3, 0, 11));
  startText = "Start: 10:2:0,5";  // as the run's start at 10:02:00.05 wrote it
  sampleNo = 2;
  plotSample();
  const std::string line = "Start: 10:2:0,5  Zeit: 10:3:0,11  Nr: 2";
  EXPECT_EQ(statusText, line);
  EXPECT_EQ(currentTime, (platform::ClockTime{10, 3, 0, 11}));
  EXPECT_TRUE(textAt(30, 472, line, 15));
  EXPECT_EQ(machine().surface.drawColour(), 15);
  EXPECT_EQ(machine().surface.fillColour(), 0);
}

TEST_F(TracePlotTest, StatusLineErasesUpToX390Only) {
  // Paint the status rows, then a sample: the strip x 30..390, y 472..479 is erased, outside it
  // everything stays; "t in" at x 569 is untouched.
  setSolidFill(6);
  fillRect(0, 470, 568, 479);
  startText = "Start: 12:0:0,0";
  plotSample();
  const std::string line = "Start: 12:0:0,0  Zeit: 12:0:0,0  Nr: 0";
  EXPECT_TRUE(textAt(30, 472, line + std::string(45 - line.size(), ' '), 15));
  EXPECT_EQ(diagram_checks::countColour(6, 391, 472, 568, 479), 178 * 8);
  EXPECT_EQ(diagram_checks::countColour(6, 0, 470, 568, 471), 569 * 2);
  EXPECT_EQ(diagram_checks::countColour(6, 0, 472, 29, 479), 30 * 8);
  EXPECT_TRUE(textAt(569, 472, "t in", 15));
}

TEST_F(TracePlotTest, SampleNumberIsSigned) {
  sampleNo = -5;
  startText.clear();
  plotSample();
  EXPECT_EQ(statusText, "  Zeit: 12:0:0,0  Nr: -5");
}

TEST_F(TracePlotTest, StatusTextKeepsAHundredCharacters) {
  startText = std::string(95, 'x');
  plotSample();
  EXPECT_EQ(statusText, std::string(95, 'x') + "  Zei");
}

TEST_F(TracePlotTest, LongStatusTextIsErasedWhole) {
  // 46 characters reach x 397, past the strip's usual end at x 390. The next sample's strip
  // reaches to the end of that line, so no stale digit stays beside the shorter new number.
  openDiagram(at(10, 22, 33, 44));
  startText = "Start: 10:12:13,45";
  sampleNo = 597;
  plotSample();
  ASSERT_EQ(statusText.size(), 46u);
  EXPECT_GT(diagram_checks::countColour(15, 391, 472, 397, 479), 0);
  sampleNo = 9;
  plotSample();
  EXPECT_EQ(statusText, "Start: 10:12:13,45  Zeit: 10:22:33,44  Nr: 9");
  EXPECT_EQ(diagram_checks::countColour(15, 382, 472, 397, 479), 0);
  EXPECT_TRUE(textAt(569, 472, "t in", 15));
  // A 46-character line over a 46-character line shows just the new one.
  sampleNo = 598;
  plotSample();
  sampleNo = 599;
  plotSample();
  EXPECT_TRUE(textAt(30, 472, "Start: 10:12:13,45  Zeit: 10:22:33,44  Nr: 599", 15));
}

}  // namespace
