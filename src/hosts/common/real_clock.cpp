// The real clock of the interactive hosts.
#include "hosts/common/real_clock.h"

#include <ctime>

namespace hosts {

namespace {

// A time of day up to an hour behind the clock counts as reached: the program came late to it.
constexpr std::uint32_t kLateToleranceHundredths = 3600u * 100u;

timespec systemReading(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return ts;
}

ClockReader reader = &systemReading;

// One reading of the local clock: its time of day, date and UTC offset together.
struct LocalReading {
  platform::ClockTime time;
  platform::CalendarDate date;
  int offsetMinutes = 0;
  std::int64_t msOfDay = 0;
  bool valid = false;
};

LocalReading readLocal() {
  const timespec ts = reader(CLOCK_REALTIME);
  tm local{};
  const time_t seconds = ts.tv_sec;
  LocalReading r;
  if (!localtime_r(&seconds, &local)) return r;
  r.msOfDay =
      ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + ts.tv_nsec / 1000000;
  r.time = {static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
            static_cast<std::uint16_t>(local.tm_sec),
            static_cast<std::uint16_t>(ts.tv_nsec / 10000000)};
  r.date = {static_cast<std::uint16_t>(local.tm_year + 1900),
            static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday)};
  r.offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  r.valid = true;
  return r;
}

LocalReading lastTimeOfDay;  // the reading localTimeOfDay gave last

}  // namespace

void setClockReader(ClockReader r) {
  reader = r ? r : &systemReading;
  lastTimeOfDay = {};
}

std::int64_t monotonicMs() {
  const timespec ts = reader(CLOCK_MONOTONIC);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t monotonicUs() {
  const timespec ts = reader(CLOCK_MONOTONIC);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::int64_t localMsOfDay() {
  return readLocal().msOfDay;
}

platform::ClockTime localTimeOfDay() {
  lastTimeOfDay = readLocal();
  return lastTimeOfDay.time;
}

platform::CalendarDate localDateOf(const platform::ClockTime& t) {
  // One reading of the system clock gives the date and the time of day together.
  const LocalReading now = readLocal();
  if (!now.valid) return {};
  return platform::readingFromYesterday(t, now.time) ? platform::addDays(now.date, -1) : now.date;
}

platform::ClockInstant localInstantOf(const platform::ClockTime& t) {
  if (lastTimeOfDay.valid && lastTimeOfDay.time == t)
    return {lastTimeOfDay.date, t, true, lastTimeOfDay.offsetMinutes};
  const LocalReading now = readLocal();
  if (!now.valid) return {{}, t};
  const platform::CalendarDate date =
      platform::readingFromYesterday(t, now.time) ? platform::addDays(now.date, -1) : now.date;
  return {date, t, true, now.offsetMinutes};
}

std::int64_t msUntilTimeOfDay(const platform::ClockTime& until) {
  const std::int64_t nowMs = localMsOfDay();
  const platform::ClockTime now = platform::clockTimeOf(static_cast<std::uint32_t>(nowMs / 10));
  const std::uint32_t hundredths = platform::hundredthsUntil(now, until, kLateToleranceHundredths);
  // To the start of that hundredth, less what has passed of the current one.
  return hundredths == 0 ? 0 : static_cast<std::int64_t>(hundredths) * 10 - nowMs % 10;
}

}  // namespace hosts
