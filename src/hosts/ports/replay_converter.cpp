// The replayed converter's samples and conversions.
#include "hosts/ports/replay_converter.h"

#include <utility>

namespace hosts {

ReplayConverterPorts::ReplayConverterPorts(RecordedConversions recorded)
    : recorded_(std::move(recorded)) {
  if (recorded_.channels < 1) recorded_.channels = 1;
  samples_ = recorded_.samples();
}

std::uint16_t ReplayConverterPorts::startConversion(int k) {
  if (k == 0) {
    if (lastSelected_ != 0 || channel1InARow_ >= 2) {
      ++begun_;
      channel1InARow_ = 0;
    }
    ++channel1InARow_;
  }
  lastSelected_ = k;
  if (begun_ == 0 || begun_ > samples_ || k >= recorded_.channels) return 0;
  const std::uint16_t q =
      recorded_.quarters[(begun_ - 1) * static_cast<std::size_t>(recorded_.channels) +
                         static_cast<std::size_t>(k)];
  return q == RecordedConversions::kNotRecorded ? 0 : q;
}

}  // namespace hosts
