// The replayed converter: the simulated converter's lines answering with recorded conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// The quarter counts of one recorded sample: channels 1 to `channels`, kNotRecorded where its
// line has none; `quarters` is nullptr past the last sample.
struct SampleConversions {
  const std::uint16_t* quarters = nullptr;
  int channels = 0;
};

// Where the replayed converter finds its samples, asked in their order: a recording read as it
// goes need keep only the few samples last asked.
class RecordedSamples {
 public:
  virtual ~RecordedSamples() = default;
  // The conversions of sample `index` (from 0); never asked for one before the last asked.
  virtual SampleConversions conversionsOf(std::size_t index) = 0;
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
  // Reads the samples from `source` as it converts them; `source` outlives the converter.
  explicit ReplayConverterPorts(RecordedSamples& source);

  // Recorded samples begun so far.
  std::size_t samplesBegun() const { return begun_; }

 private:
  std::uint16_t startConversion(int k) override;

  // The samples kept in memory, when they were given so.
  class Kept final : public RecordedSamples {
   public:
    explicit Kept(RecordedConversions recorded);
    SampleConversions conversionsOf(std::size_t index) override;

   private:
    RecordedConversions recorded_;
  };

  std::unique_ptr<Kept> kept_;
  RecordedSamples& source_;
  SampleConversions current_;  // of the sample being converted (begun_ - 1)
  bool gone_ = false;          // the sample begun is past the last recorded
  std::size_t begun_ = 0;      // the sample being converted is begun_ - 1
  int lastSelected_ = -1;      // channel of the conversion before
  int channel1InARow_ = 0;     // conversions of channel 1 since another channel's
};

}  // namespace hosts
