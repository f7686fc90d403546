// The real clock of the interactive hosts.
#include "hosts/common/real_clock.h"

#include <ctime>

namespace hosts {

namespace {

// A time of day up to an hour behind the clock counts as reached: the program came late to it.
constexpr std::uint32_t kLateToleranceHundredths = 3600u * 100u;

}  // namespace

std::int64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t localMsOfDay() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  const time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &local);
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + ts.tv_nsec / 1000000;
}

platform::ClockTime localTimeOfDay() {
  return platform::clockTimeOf(static_cast<std::uint32_t>(localMsOfDay() / 10));
}

platform::CalendarDate localDateOf(const platform::ClockTime& t) {
  // One reading of the system clock gives the date and the time of day together.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  const time_t seconds = ts.tv_sec;
  if (!localtime_r(&seconds, &local)) return {};
  const platform::CalendarDate today{static_cast<std::uint16_t>(local.tm_year + 1900),
                                     static_cast<std::uint8_t>(local.tm_mon + 1),
                                     static_cast<std::uint8_t>(local.tm_mday)};
  const platform::ClockTime now{
      static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
      static_cast<std::uint16_t>(local.tm_sec), static_cast<std::uint16_t>(ts.tv_nsec / 10000000)};
  return platform::readingFromYesterday(t, now) ? platform::addDays(today, -1) : today;
}

std::int64_t msUntilTimeOfDay(const platform::ClockTime& until) {
  const std::int64_t nowMs = localMsOfDay();
  const platform::ClockTime now = platform::clockTimeOf(static_cast<std::uint32_t>(nowMs / 10));
  const std::uint32_t hundredths = platform::hundredthsUntil(now, until, kLateToleranceHundredths);
  // To the start of that hundredth, less what has passed of the current one.
  return hundredths == 0 ? 0 : static_cast<std::int64_t>(hundredths) * 10 - nowMs % 10;
}

}  // namespace hosts
