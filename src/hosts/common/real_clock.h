// The real clock of the interactive hosts: local time of day and date, and a monotonic
// millisecond count.
#pragma once

#include <time.h>

#include <cstdint>

#include "platform/clock_time.h"

namespace hosts {

// Where the clock's readings come from: clock_gettime(2) unless a test sets a clock of its own
// (one that jumps at the change to winter time, say).
using ClockReader = timespec (*)(clockid_t clock);
void setClockReader(ClockReader reader);  // nullptr: the system's

// Milliseconds of a clock that never goes back (CLOCK_MONOTONIC).
std::int64_t monotonicMs();
// The same clock in microseconds, for waits shorter than a millisecond.
std::int64_t monotonicUs();

// Local time of day in milliseconds since midnight.
std::int64_t localMsOfDay();

// Local time of day as the PC clock gives it. The reading is kept for localInstantOf.
platform::ClockTime localTimeOfDay();

// Local date of the day on which the clock last showed the time of day `t`, a reading taken a
// moment ago: today, or yesterday when midnight has passed since.
platform::CalendarDate localDateOf(const platform::ClockTime& t);

// The moment of the reading `t`: the date and UTC offset of the last reading of
// localTimeOfDay when `t` is that reading (so that a sample read at 02:59:59.99 CEST keeps
// +02:00 though the clock shows 02:00 CET a moment later), else localDateOf(t) and the offset
// in force now.
platform::ClockInstant localInstantOf(const platform::ClockTime& t);

// Milliseconds from now until the time of day `until` next comes; 0 when it has come or has
// passed at most an hour ago (the program was late, it does not mean tomorrow).
std::int64_t msUntilTimeOfDay(const platform::ClockTime& until);

}  // namespace hosts
