// The host of a render: keys given at start, and a virtual clock that goes from one recorded
// sample's instant to the next, so the program samples exactly when the recording did.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "hosts/headless/virtual_clock.h"
#include "platform/host.h"

namespace hosts {

class ReplayHost final : public platform::Host {
 public:
  struct Options {
    std::uint32_t startHundredths = 0;  // time of day at start
    platform::CalendarDate startDate;
    std::vector<std::uint8_t> keys;  // DOS key bytes queued at start (extended: 0, scan code)
  };

  // `nextSampleMs` gives the instant of the next sample, in milliseconds since the start; a
  // negative value when no sample is left: the program then ends (status 0).
  ReplayHost(Options options, std::function<std::int64_t()> nextSampleMs);

  // Queues the keys. Call once, before the program runs.
  void start();

  platform::ClockTime timeOfDay() override { return clock_.timeOfDay(); }
  std::int64_t elapsedMs() override { return clock_.nowMs; }
  platform::CalendarDate dateOf(const platform::ClockTime& t) override { return clock_.dateOf(t); }
  void delayMs(unsigned) override {}
  void pollInput() override { keys_.feed(); }
  // Jumps to the next sample's instant (or to `until` when that instant is not ahead).
  void waitForKeyOrTime(const platform::ClockTime& until) override;
  // No key comes any more: the program ends.
  void waitForKey() override;
  bool graphicsAvailable() override { return true; }

 private:
  Options options_;
  std::function<std::int64_t()> nextSampleMs_;
  VirtualClock clock_;
  KeyFeed keys_;  // the keys given at start that the buffer has no room for yet
};

}  // namespace hosts
