// The headless hosts' virtual clock and type-ahead: a time of day and a date that start where
// told and move only when the host moves them, and key bytes put into the keyboard buffer.
#pragma once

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

// Puts DOS key bytes into the machine's keyboard buffer (an extended key is 0, scan code).
void queueKeyBytes(const std::vector<std::uint8_t>& keys);

}  // namespace hosts
