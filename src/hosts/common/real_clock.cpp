// The real clock of the interactive hosts.
#include "hosts/common/real_clock.h"

#include <ctime>

namespace hosts {

namespace {

constexpr std::int64_t kMsPerDay = 24LL * 3600 * 1000;
constexpr std::int64_t kPassedToleranceMs = 3600LL * 1000;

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

std::int64_t msUntilTimeOfDay(const platform::ClockTime& until) {
  const std::int64_t target = static_cast<std::int64_t>(platform::hundredthsOfDay(until)) * 10;
  const std::int64_t d = ((target - localMsOfDay()) % kMsPerDay + kMsPerDay) % kMsPerDay;
  return d > kMsPerDay - kPassedToleranceMs ? 0 : d;
}

}  // namespace hosts
