// The headless hosts' virtual clock and type-ahead: a time of day and a date that start where
// told and move only when the host moves them, and key bytes put into the keyboard buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/clock_time.h"

namespace hosts {

struct VirtualClock {
  std::uint32_t startHundredths = 0;  // time of day at start
  platform::CalendarDate startDate;   // date at start; it turns over at each virtual midnight
  std::int64_t nowMs = 0;             // virtual milliseconds since start

  // Hundredths since midnight of the first day.
  std::uint64_t hundredths() const {
    return startHundredths + static_cast<std::uint64_t>(nowMs / 10);
  }
  platform::ClockTime timeOfDay() const;
  // The date of the day on which the clock last showed `t` (a reading taken a moment ago).
  platform::CalendarDate dateOf(const platform::ClockTime& t) const;
};

// Type-ahead for the machine's keyboard buffer: DOS key bytes (an extended key is 0, scan
// code) go in as far as the buffer has room, whole keys only; the rest wait here and follow as
// the program takes keys, so no key is ever dropped. The buffer keeps its capacity.
class KeyFeed {
 public:
  // Adds `keys` behind those still waiting and feeds.
  void add(const std::vector<std::uint8_t>& keys);
  // Moves waiting keys into the buffer as far as it has room.
  void feed();
  bool empty() const { return at_ == pending_.size(); }

 private:
  std::vector<std::uint8_t> pending_;  // from at_ on not yet in the buffer
  std::size_t at_ = 0;
};

}  // namespace hosts
