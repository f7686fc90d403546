// The time of day as the PC clock gives it (hour, minute, second, hundredths), and its date.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

struct ClockTime {
  std::uint16_t hour = 0;        // 0 to 23
  std::uint16_t minute = 0;      // 0 to 59
  std::uint16_t second = 0;      // 0 to 59
  std::uint16_t hundredths = 0;  // 0 to 99
  friend constexpr bool operator==(const ClockTime&, const ClockTime&) = default;
};

inline constexpr std::uint32_t kHundredthsPerDay = 24u * 60u * 60u * 100u;

constexpr std::uint32_t hundredthsOfDay(const ClockTime& t) {
  return ((t.hour * 60u + t.minute) * 60u + t.second) * 100u + t.hundredths;
}

constexpr ClockTime clockTimeOf(std::uint32_t hundredths) {
  hundredths %= kHundredthsPerDay;
  ClockTime t;
  t.hundredths = static_cast<std::uint16_t>(hundredths % 100u);
  t.second = static_cast<std::uint16_t>(hundredths / 100u % 60u);
  t.minute = static_cast<std::uint16_t>(hundredths / 6000u % 60u);
  t.hour = static_cast<std::uint16_t>(hundredths / 360000u);
  return t;
}

// Hundredths from the time of day `now` until `until` next comes round. 0 when `until` counts
// as reached: equal to `now`, or behind it by at most `lateToleranceHundredths` (the wait began
// late, it does not mean the same moment tomorrow).
constexpr std::uint32_t hundredthsUntil(const ClockTime& now, const ClockTime& until,
                                        std::uint32_t lateToleranceHundredths) {
  const std::uint32_t ahead =
      (hundredthsOfDay(until) + kHundredthsPerDay - hundredthsOfDay(now)) % kHundredthsPerDay;
  return ahead + lateToleranceHundredths >= kHundredthsPerDay ? 0 : ahead;
}

// A day of the Gregorian calendar, as the PC's date query gives it.
struct CalendarDate {
  std::uint16_t year = 2000;
  std::uint8_t month = 1;  // 1 to 12
  std::uint8_t day = 1;    // 1 to 31
  friend constexpr bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// A reading of the clock as a moment: its date, its time of day and, where the clock knows its
// time zone, the offset of that time of day from UTC (+120 minutes for CEST). A clock without
// a zone (the headless hosts' virtual clock) gives none.
struct ClockInstant {
  CalendarDate date;
  ClockTime time;
  bool hasOffset = false;
  int offsetMinutes = 0;  // local time minus UTC
};

// Days from 1 January 1970 to `date`.
constexpr std::int64_t daysSinceEpoch(const CalendarDate& date) {
  using namespace std::chrono;
  return sys_days{year{date.year} / month{date.month} / day{date.day}}.time_since_epoch().count();
}

// The moment `instant` in hundredths of a second since 1970-01-01 00:00 UTC; an instant
// without an offset is taken as UTC.
constexpr std::int64_t epochHundredthsOf(const ClockInstant& instant) {
  return daysSinceEpoch(instant.date) * std::int64_t{kHundredthsPerDay} +
         hundredthsOfDay(instant.time) - std::int64_t{instant.offsetMinutes} * 6000;
}

// The date `days` days after `date` (before it when negative).
constexpr CalendarDate addDays(const CalendarDate& date, int days) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days{year{date.year} / month{date.month} / day{date.day}} +
                           std::chrono::days{days}};
  return {static_cast<std::uint16_t>(static_cast<int>(ymd.year())),
          static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month())),
          static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day()))};
}

// Whether a clock reading `t` taken a moment ago lies ahead of the reading `now` by more than
// half a day: the day has changed since `t` (it was 23:59:59.99, now it is 00:00:00.01).
constexpr bool readingFromYesterday(const ClockTime& t, const ClockTime& now) {
  return hundredthsOfDay(t) > hundredthsOfDay(now) + kHundredthsPerDay / 2;
}

}  // namespace platform
