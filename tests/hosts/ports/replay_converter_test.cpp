// The replayed converter under the real exchange and scan: one recorded sample per scan, in
// order, at any channel count and port base, then an empty bus; on the wire and with whole
// exchanges alike, since it finds a sample's start in the channel scan's order of selects.
#include "hosts/ports/replay_converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "acquisition/channel_scan.h"
#include "hosts/ports/simulated_converter.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

constexpr std::uint16_t kNone = hosts::RecordedConversions::kNotRecorded;

double volts(int q) {
  return (q * 0.25) / 1023.0 * 5.0;
}

class ReplayConverterTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    setDefaults();
  }
  void TearDown() override {
    hosts::setWholeExchanges(true);
    MachineTest::TearDown();
  }
  // Scans `count` channels and returns their readings.
  std::vector<double> scan(int count) {
    settings.channelCount = static_cast<std::uint8_t>(count);
    scanChannels([](std::uint8_t) {});
    std::vector<double> readings;
    for (int n = 1; n <= count; ++n)
      readings.push_back(channelTable[n].value);
    return readings;
  }
};

TEST_F(ReplayConverterTest, EachScanGetsTheNextRecordedSample) {
  struct Case {
    int channels;        // recorded and scanned
    std::uint16_t base;  // the port of the options form
  };
  const Case cases[] = {{1, 0x2F8}, {3, 0x3F8}, {8, 0x2E8}, {2, 0x300}};
  for (const bool whole : {true, false})
    for (const Case& c : cases) {
      hosts::setWholeExchanges(whole);
      hosts::RecordedConversions recorded;
      recorded.channels = c.channels;
      for (int s = 0; s < 3; ++s)
        for (int k = 0; k < c.channels; ++k)
          recorded.quarters.push_back(static_cast<std::uint16_t>(100 * s + 7 * k + 1));
      hosts::ReplayConverterPorts ports(recorded);
      machine().ports = &ports;
      settings.portBase = c.base;
      for (int s = 0; s < 3; ++s) {
        std::vector<double> expected;
        for (int k = 0; k < c.channels; ++k)
          expected.push_back(volts(100 * s + 7 * k + 1));
        EXPECT_EQ(scan(c.channels), expected)
            << c.channels << " channels, sample " << s << (whole ? ", whole" : ", on the wire");
      }
      EXPECT_EQ(ports.samplesBegun(), 3u);
      // Past the last sample: an empty bus, every reading 0 V.
      EXPECT_EQ(scan(c.channels), std::vector<double>(static_cast<std::size_t>(c.channels), 0.0));
      machine().ports = nullptr;
    }
}

TEST_F(ReplayConverterTest, ChannelsTheSampleDoesNotHoldReadZero) {
  hosts::RecordedConversions recorded;
  recorded.channels = 2;
  recorded.quarters = {4095, kNone, 12, 13};
  hosts::ReplayConverterPorts ports(recorded);
  machine().ports = &ports;
  EXPECT_EQ(scan(3), (std::vector<double>{volts(4095), 0.0, 0.0}));
  EXPECT_EQ(scan(3), (std::vector<double>{volts(12), volts(13), 0.0}));
  machine().ports = nullptr;
}

}  // namespace
