// The headless hosts' virtual clock and type-ahead.
#include "hosts/headless/virtual_clock.h"

#include "platform/machine.h"

namespace hosts {

platform::ClockTime VirtualClock::timeOfDay() const {
  return platform::clockTimeOf(
      static_cast<std::uint32_t>(hundredths() % platform::kHundredthsPerDay));
}

platform::CalendarDate VirtualClock::dateOf(const platform::ClockTime& t) const {
  int day = static_cast<int>(hundredths() / platform::kHundredthsPerDay);
  if (day > 0 && platform::readingFromYesterday(t, timeOfDay())) --day;
  return platform::addDays(startDate, day);
}

void queueKeyBytes(const std::vector<std::uint8_t>& bytes) {
  platform::KeyQueue& keys = platform::machine().keys;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0 && i + 1 < bytes.size()) {
      keys.pushExtended(bytes[++i]);
    } else {
      keys.pushChar(bytes[i]);
    }
  }
}

}  // namespace hosts
