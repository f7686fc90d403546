// Traces of constant signals read through the scan from a converter on the modem lines.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/main_loop.h"
#include "diagram/diagram_frame.h"
#include "diagram/surface_checks.h"
#include "diagram/trace_plot.h"
#include "records/settings.h"
#include "support/constant_converter.h"
#include "support/machine_fixture.h"

namespace {

using diagram_checks::copyOfSurface;
using diagram_checks::pixel;
using diagram_checks::PixelSurface;
using diagram_checks::surfaceEquals;

class ConstantSignalTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    machine().ports = &converter;
  }
  testing_support::ConstantConverter converter;
};

TEST_F(ConstantSignalTest, ThreeChannelsEachJoinedToItself) {
  setDefaults();
  settings.displayMode = "D";
  settings.yScale = 5.0;
  settings.channelCount = 3;
  converter.quarters[1] = 4092;  // 1023 counts: 5.0 V, y 100
  converter.quarters[2] = 4095;  // 1023.75 counts: 5.00366568914956 V, 450 - 350.2566 = 99.74
  converter.quarters[3] = 1600;  // 400 counts: 1.9550342130987 V, 450 - 136.85 = 313.15
  drawDiagramFrame();
  PixelSurface expected = copyOfSurface();
  for (int s = 0; s < 4; ++s)
    plotSample();
  EXPECT_EQ(channelTable[1].value, 5.0);
  EXPECT_DOUBLE_EQ(channelTable[2].value, 5.00366568914956);
  const int ys[] = {0, 100, 99, 313};
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(lastPlotY[n], ys[n]) << n;
    expected.plotPixel(31, ys[n], channelTable[n].traceColour);
  }
  for (int x = 32; x <= 34; ++x) {
    for (int n = 1; n <= 3; ++n) {
      expected.setDrawColour(channelTable[n].traceColour);
      expected.drawLine(x - 1, ys[n], x, ys[n]);
    }
  }
  EXPECT_TRUE(surfaceEquals(expected, 0, 459));
}

TEST_F(ConstantSignalTest, LastHeightsSurviveTheDisplaySwitches) {
  // 400 counts: 1.955 V, 450 - 391.006 truncates to 58. After Alt-N and Alt-G the fresh
  // diagram's first point is joined from the column before at the height plotted last.
  converter.quarters[1] = 1600;
  useScript(
      "key alt-g\nkey alt-e\nwait 3m\nkey alt-n\nwait 1m\nsnapshot analog\nkey alt-g\n"
      "snapshot reopened\nwait 1m\nsnapshot next\n");
  std::map<std::string, std::int16_t> numbers;
  std::map<std::string, int> traced;  // pixels of colour 9 in the plot area
  host().setSnapshotHandler([&](std::string_view name) {
    numbers[std::string(name)] = sampleNo;
    traced[std::string(name)] = diagram_checks::countColour(9, 31, 40, 639, 450);
  });
  startMainLoop();
  EXPECT_EQ(turnUntilEnd(), 0);
  EXPECT_EQ(numbers["analog"], 5);  // Alt-E at 12:00, the run starts at 12:01
  EXPECT_EQ(traced["reopened"], 0);
  const int x = 30 + numbers["next"];
  EXPECT_EQ(x, 36);
  EXPECT_EQ(pixel(x - 2, 58), 0);
  EXPECT_EQ(pixel(x - 1, 58), 9);
  EXPECT_EQ(pixel(x, 58), 9);
  EXPECT_EQ(diagram_checks::countColour(9, 31, 40, 639, 450), 2);
}

}  // namespace
