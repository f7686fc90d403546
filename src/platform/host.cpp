// The host's defaults: the date from the system clock.
#include "platform/host.h"

#include <ctime>

namespace platform {

CalendarDate Host::dateOf(const ClockTime& t) {
  // One reading of the system clock gives the date and the time of day together.
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return {};
  const CalendarDate today{static_cast<std::uint16_t>(local.tm_year + 1900),
                           static_cast<std::uint8_t>(local.tm_mon + 1),
                           static_cast<std::uint8_t>(local.tm_mday)};
  const ClockTime now{static_cast<std::uint16_t>(local.tm_hour),
                      static_cast<std::uint16_t>(local.tm_min),
                      static_cast<std::uint16_t>(local.tm_sec), 99};
  return readingFromYesterday(t, now) ? addDays(today, -1) : today;
}

}  // namespace platform
