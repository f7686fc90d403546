// The replayed converter: the simulated converter's lines answering with recorded conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hosts/ports/simulated_converter.h"

namespace hosts {

// The conversions of a recording, sample by sample: the quarter counts of channels 1 to
// `channels` of each sample, kNotRecorded where its line has no value.
struct RecordedConversions {
  static constexpr std::uint16_t kNotRecorded = 0xFFFF;
  int channels = 1;                     // values kept per sample (the widest line's count)
  std::vector<std::uint16_t> quarters;  // sample after sample, `channels` each

  std::size_t samples() const { return quarters.size() / static_cast<std::size_t>(channels); }
};

// A converter that converts what was recorded: each sample of the scan gets the recorded
// sample after the one before, in the recorded order, so a recorded run shows again as it was
// at whatever pace the program takes its samples. A scan reads each channel with two
// exchanges (the converter is pipelined) starting at channel 1, so a sample begins where
// channel 1 is selected after another channel, or a third time in a row (one channel). A
// channel the sample does not hold converts as 0. It answers at every port base, wherever the
// recording's converter was (a named serial device answers at any base). After the last
// recorded sample the converter is gone: every port reads as an empty bus (0xFF, 0 V).
class ReplayConverterPorts final : public ConverterLinePorts {
 public:
  explicit ReplayConverterPorts(RecordedConversions recorded);

  // Recorded samples begun so far.
  std::size_t samplesBegun() const { return begun_; }

 private:
  std::uint16_t startConversion(int k) override;
  bool onTheBus() const override { return begun_ <= samples_; }
  bool atEveryBase() const override { return true; }

  RecordedConversions recorded_;
  std::size_t samples_ = 0;  // recorded_.samples(), asked at every port access
  std::size_t begun_ = 0;    // the sample being converted is begun_ - 1
  int lastSelected_ = -1;    // channel of the conversion before
  int channel1InARow_ = 0;   // conversions of channel 1 since another channel's
};

}  // namespace hosts
