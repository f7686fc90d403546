// The real clock of the interactive hosts: local time of day and date, and a monotonic
// millisecond count.
#pragma once

#include <cstdint>

#include "platform/clock_time.h"

namespace hosts {

// Milliseconds of a clock that never goes back (CLOCK_MONOTONIC).
std::int64_t monotonicMs();

// Local time of day in milliseconds since midnight.
std::int64_t localMsOfDay();

// Local time of day as the PC clock gives it.
platform::ClockTime localTimeOfDay();

// Local date of the day on which the clock last showed the time of day `t`, a reading taken a
// moment ago: today, or yesterday when midnight has passed since.
platform::CalendarDate localDateOf(const platform::ClockTime& t);

// Milliseconds from now until the time of day `until` next comes; 0 when it has come or has
// passed at most an hour ago (the program was late, it does not mean tomorrow).
std::int64_t msUntilTimeOfDay(const platform::ClockTime& until);

}  // namespace hosts
