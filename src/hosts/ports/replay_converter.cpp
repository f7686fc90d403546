// The replayed converter's samples and conversions.
#include "hosts/ports/replay_converter.h"

#include <utility>

namespace hosts {

ReplayConverterPorts::Kept::Kept(RecordedConversions recorded) : recorded_(std::move(recorded)) {
  // samples() divides by this count, so it must not be 0.
  if (recorded_.channels < 1) recorded_.channels = 1;
}

SampleConversions ReplayConverterPorts::Kept::conversionsOf(std::size_t index) {
  // samples() rounds down, so an incomplete last sample is not given: 7 values at 3 channels are 2
  // samples, and index 1 starts at value 3.
  if (index >= recorded_.samples()) return {};
  return {recorded_.quarters.data() + index * static_cast<std::size_t>(recorded_.channels),
          recorded_.channels};
}

// source_ binds to what kept_ points to, so kept_ has to stay declared before source_.
ReplayConverterPorts::ReplayConverterPorts(RecordedConversions recorded)
    : ConverterLinePorts(true, true),
      kept_(std::make_unique<Kept>(std::move(recorded))),
      source_(*kept_) {}

ReplayConverterPorts::ReplayConverterPorts(RecordedSamples& source)
    : ConverterLinePorts(true, true), source_(source) {}

std::uint16_t ReplayConverterPorts::startConversion(int k) {
  if (k == 0) {
    // With k = 0, 0, 1, 1, 0 the first and the last call begin a sample; with 0, 0, 0 the first
    // and the third do.
    if (lastSelected_ != 0 || channel1InARow_ >= 2) {
      if (!gone_) {
        current_ = source_.conversionsOf(begun_);
        gone_ = current_.quarters == nullptr;
        if (gone_) leaveTheBus();
      }
      ++begun_;
      channel1InARow_ = 0;
    }
    ++channel1InARow_;
  }
  lastSelected_ = k;
  // begun_ is still 0 when another channel is selected before channel 1 ever was.
  if (begun_ == 0 || gone_ || k >= current_.channels) return 0;
  const std::uint16_t q = current_.quarters[k];
  return q == RecordedConversions::kNotRecorded ? 0 : q;
}

}  // namespace hosts
