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
  // A time read just before midnight belongs to the day before. On the first day nothing is taken
  // off, so no date precedes startDate.
  if (day > 0 && platform::readingFromYesterday(t, timeOfDay())) --day;
  return platform::addDays(startDate, day);
}

void KeyFeed::add(const std::vector<std::uint8_t>& keys) {
  pending_.insert(pending_.end(), keys.begin(), keys.end());
  feed();
}

void KeyFeed::feed() {
  platform::KeyQueue& keys = platform::machine().keys;
  while (at_ < pending_.size()) {
    const std::uint8_t code = pending_[at_];
    // A 0 at the very end has no scan code behind it and goes in as a plain character.
    const bool extended = code == 0 && at_ + 1 < pending_.size();
    // When the queue is full, `at_` stays on the refused key, so the next feed resumes there.
    if (extended ? !keys.pushExtended(pending_[at_ + 1]) : !keys.pushChar(code)) return;
    at_ += extended ? 2 : 1;
  }
  pending_.clear();
  at_ = 0;
}

}  // namespace hosts
