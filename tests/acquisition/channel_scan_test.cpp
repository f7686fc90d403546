// The channel scan: order of reads and steps, the channel count, and the scaling to volts.
#include "acquisition/channel_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/converter_exchange.h"
#include "acquisition/recording_ports.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::RecordingPorts;

// Kept at namespace scope because both writers, the plain function recordStep and the capture-free
// port hook, need to reach it. One shared list is what shows how exchanges and steps interleave.
// It outlives a single test, so SetUp empties it.
std::vector<std::string> events;  // exchanges ("x" + word) and steps ("step n") in order

void recordStep(std::uint8_t channel) {
  events.push_back("step " + std::to_string(channel));
}

class ChannelScanTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    events.clear();
    setDefaults();
    machine().ports = &ports;
    ports.afterExchange = [](const std::string& word) { events.push_back("x" + word); };
    // Presets entries 1 to kChannels to 101, 102 and so on, so that a test can tell an entry the
    // scan left alone from one it wrote.
    for (int n = 1; n <= kChannels; ++n)
      channelTable[n].value = 100 + n;
  }
  RecordingPorts ports;
};

TEST_F(ChannelScanTest, ReadsEachChannelTwiceAndThenRunsItsStep) {
  settings.channelCount = 3;
  scanChannels(recordStep);
  const std::vector<std::string> expected = {
      "x111101110001", "x111101110001", "step 1",        "x111101110011", "x111101110011",
      "step 2",        "x111101111001", "x111101111001", "step 3",
  };
  EXPECT_EQ(events, expected);
  // Three channels with two exchanges each, at 88 register accesses per exchange: 528.
  EXPECT_EQ(ports.accesses.size(), 6u * 88u);
  for (int n = 4; n <= kChannels; ++n)
    EXPECT_EQ(channelTable[n].value, 100 + n) << n;
}

TEST_F(ChannelScanTest, ACountOfZeroReadsNothing) {
  settings.channelCount = 0;
  scanChannels(recordStep);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(ports.accesses.empty());
  for (int n = 1; n <= kChannels; ++n)
    EXPECT_EQ(channelTable[n].value, 100 + n) << n;
}

TEST_F(ChannelScanTest, ACountAboveTheTableReadsTheEightChannelsAndEnds) {
  // 255 would never end with an 8-bit channel number that wraps.
  for (const std::uint8_t count : {8, 9, 255}) {
    events.clear();
    settings.channelCount = count;
    scanChannels(recordStep);
    // Eight channels with two exchanges and one step each make 24 events.
    ASSERT_EQ(events.size(), 24u) << int{count};
    EXPECT_EQ(events.back(), "step 8");
  }
}

// Each answer queues twelve CTS levels, enough for one exchange, so the first read uses up the 100
// and the second gets the 200: 200 / 1023 * 5.
TEST_F(ChannelScanTest, KeepsOnlyTheSecondAnswer) {
  settings.channelCount = 1;
  ports.answer(100);
  ports.answer(200);
  scanChannels(recordStep);
  EXPECT_EQ(channelTable[1].value, 0.9775171065493646);  // 200 counts
}

TEST_F(ChannelScanTest, ScalesFiveVoltsPer1023Counts) {
  // Divided by 1023 first, then times 5: the other order gives 2.0002443792766376 for 409.25,
  // one bit more.
  struct Case {
    double raw;
    double volts;
  };
  // The comparison is exact to the last bit. 1023.75 is the code with all twelve bits set, so the
  // highest reading lies slightly above 5 volts.
  const Case cases[] = {{0, 0.0},
                        {409.25, 2.000244379276637},
                        {512, 2.5024437927663734},
                        {1023, 5.0},
                        {1023.75, 5.00366568914956}};
  settings.channelCount = 1;
  for (const double calibration : {5.0, 4.5, 0.0}) {
    settings.calibrationVoltage = calibration;  // takes no part in the scaling
    for (const Case& c : cases) {
      // The first exchange's answer is dropped, so a 0 is queued for it. Without it the raw value
      // would be spent there, and the second exchange would find the list empty, read CTS as off
      // throughout and give 1023.75.
      ports.answer(0);
      ports.answer(c.raw);
      readChannel(1);
      EXPECT_EQ(channelTable[1].value, c.volts) << c.raw << " at " << calibration;
    }
  }
}

}  // namespace
