// The analog readout: channel lines, the status fields in the bottom line and the sample number.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "records/settings.h"
#include "support/constant_converter.h"
#include "support/machine_fixture.h"
#include "ui_text/analog_readout.h"
#include "ui_text/frame_menus.h"

namespace {

using testing_support::at;
using testing_support::MachineTest;
using testing_support::screenText;

// Checks the analog readout by calling showAnalogSample() and reading the text screen back at
// fixed columns and rows. SetUp connects a converter with the same value on all channels, restores
// the default settings and draws the frame, so a test changes just the settings or globals it is
// about before it takes a sample. Samples write over what is already on the screen, which is why
// some tests redraw the frame between cases and one deliberately does not.
class AnalogReadoutTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    converter_.quarters.fill(2048);  // 512 counts on every channel: 2.5024437928 V
    machine().ports = &converter_;
    setDefaults();
    drawFrame();
  }
  // The virtual clock reads `hundredths` of the day from now on.
  void clockAt(std::uint32_t hundredths) {
    hosts::HeadlessHost::Options options;
    options.startHundredths = hundredths;
    useScript("", options);
  }

 private:
  testing_support::ConstantConverter converter_;
};

TEST_F(AnalogReadoutTest, DefaultChannelShowsItsVoltsFromColumn5OfRow8) {
  showAnalogSample();
  EXPECT_EQ(screenText(1, 8, 30), "║   Kanal1: 2.5024437928 Volt ");
  EXPECT_EQ(screenText(35, 5, 22), "Meßobjekt: Akku 700mAh");
}

TEST_F(AnalogReadoutTest, ValueHasTheChosenDecimalsAtMostEleven) {
  struct Case {
    std::uint8_t decimals;
    const char* line;
  };
  // The value is rounded, not cut: 2.5024 with no decimals shows as 3.
  const Case cases[] = {
      {0, "Kanal1: 3 Volt "},
      {3, "Kanal1: 2.502 Volt "},
      {1, "Kanal1: 2.5 Volt "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.decimals));
    drawFrame();
    settings.decimals = c.decimals;
    showAnalogSample();
    // These lines are plain ASCII, so their byte count is also the number of columns to read; a
    // line with ß or ║ would need its length given by hand.
    EXPECT_EQ(screenText(5, 8, static_cast<int>(std::string(c.line).size())), c.line);
  }
  // More than 11 decimals show 11: "2." and 11 digits from column 13, then the unit.
  drawFrame();
  settings.decimals = 15;
  showAnalogSample();
  EXPECT_EQ(screenText(13, 8, 3), "2.5");
  // "2." and 11 digits fill columns 13 to 25, so the unit starts in column 26. With all 15
  // decimals shown it would start in column 30.
  EXPECT_EQ(screenText(26, 8, 6), " Volt ");
}

TEST_F(AnalogReadoutTest, EveryChannelCarriesTheOneUnit) {
  settings.channelCount = 3;
  settings.channelUnit = "mV";
  showAnalogSample();
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(screenText(5, n + 7, 24), "Kanal" + std::to_string(n) + ": 2.5024437928 mV ") << n;
  }
  // Channel n stands in row n + 7, so three channels fill rows 8 to 10 and the rows below must
  // stay blank.
  for (int row = 11; row <= 15; ++row)
    EXPECT_EQ(screenText(2, row, 77), std::string(77, ' '));
}

TEST_F(AnalogReadoutTest, ShowsTheNumberBeforeRaisingIt) {
  sampleNo = 0;
  showAnalogSample();
  EXPECT_EQ(screenText(61, 25, 6), " Nr:0 ");
  EXPECT_EQ(sampleNo, 1);
  for (int i = 1; i < 10; ++i)
    showAnalogSample();
  // The first call showed 0 and the nine in the loop showed 1 to 9, so the screen is one behind
  // sampleNo.
  EXPECT_EQ(screenText(61, 25, 6), " Nr:9 ");
  EXPECT_EQ(sampleNo, 10);
  sampleNo = -3;
  showAnalogSample();
  EXPECT_EQ(screenText(61, 25, 6), " Nr:-3");
}

TEST_F(AnalogReadoutTest, PassNumberOnlyInContinuousMeasurement) {
  passNo = 3;
  struct Case {
    const char* continuous;
    const char* columns71to79;
  };
  // The pass field appears for "j" alone; an empty setting counts as no. " Dg:3 " covers columns
  // 71 to 76 and leaves the border visible in 77 to 79.
  const Case cases[] = {
      {"n", "════════╝"},
      {"N", "════════╝"},
      {"", "════════╝"},
      {"j", " Dg:3 ══╝"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.continuous);
    drawFrame();
    settings.continuous = c.continuous;
    showAnalogSample();
    EXPECT_EQ(screenText(71, 25, 9), c.columns71to79);
  }
}

TEST_F(AnalogReadoutTest, ShrinkingTimeLeavesTheOldLastDigit) {
  clockAt(at(10, 15, 59, 99));
  showAnalogSample();
  EXPECT_EQ(screenText(41, 25, 18), " Zeit:10:15:59,99 ");
  clockAt(at(10, 16, 0, 5));
  showAnalogSample();
  // The first text fills columns 41 to 58, the second just 41 to 56. Column 57 therefore keeps the
  // final 9 of "59,99". A drawFrame() between the two samples would wipe it and defeat the test.
  EXPECT_EQ(screenText(41, 25, 18), " Zeit:10:16:0,5 9 ");
  EXPECT_EQ(currentTime, (platform::ClockTime{10, 16, 0, 5}));
}

TEST_F(AnalogReadoutTest, TimesHaveNoLeadingZeros) {
  clockAt(at(0, 0, 5, 0));
  startTime = platform::ClockTime{9, 5, 7, 3};
  showAnalogSample();
  EXPECT_EQ(screenText(19, 25, 16), " Start: 9:5:7,3 ");
  EXPECT_EQ(screenText(41, 25, 14), " Zeit:0:0:5,0 ");
}

TEST_F(AnalogReadoutTest, NoChannelsStillWritesTheStatusFields) {
  settings.channelCount = 0;
  startTime = platform::ClockTime{12, 0, 0, 0};
  showAnalogSample();
  EXPECT_EQ(screenText(2, 8, 77), std::string(77, ' '));
  EXPECT_EQ(screenText(35, 5, 11), "Meßobjekt: ");
  EXPECT_EQ(screenText(19, 25, 17), " Start: 12:0:0,0 ");
  // No clockAt() here: the fixture's clock stands at noon. The ═ in column 56 is the frame's
  // border right after the field.
  EXPECT_EQ(screenText(41, 25, 16), " Zeit:12:0:0,0 ═");
  EXPECT_EQ(screenText(61, 25, 6), " Nr:0 ");
  EXPECT_EQ(sampleNo, 1);
}

TEST_F(AnalogReadoutTest, WritesInTheColoursInForce) {
  setTextColour(14);
  setTextBackground(1);
  showAnalogSample();
  // One cell from each part of the readout: a channel line, the object's name and the bottom line.
  for (const auto& [column, row] : {std::pair{5, 8}, std::pair{35, 5}, std::pair{61, 25}}) {
    const platform::TextCell& cell = machine().screen.cell(column, row);
    EXPECT_EQ(cell.foreground, 14) << column << "," << row;
    EXPECT_EQ(cell.background, 1) << column << "," << row;
  }
  EXPECT_EQ(machine().screen.foreground(), 14);
  EXPECT_EQ(machine().screen.background(), 1);
}

}  // namespace
