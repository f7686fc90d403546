// The render's host: the clock follows the recorded instants.
#include "hosts/headless/replay_host.h"

#include "platform/halt.h"
#include "platform/machine.h"

namespace hosts {

ReplayHost::ReplayHost(Options options, std::function<std::int64_t()> nextSampleMs)
    : options_(std::move(options)), nextSampleMs_(std::move(nextSampleMs)) {}

void ReplayHost::start() {
  platform::KeyQueue& keys = platform::machine().keys;
  for (std::size_t i = 0; i < options_.keys.size(); ++i) {
    if (options_.keys[i] == 0 && i + 1 < options_.keys.size()) {
      keys.pushExtended(options_.keys[++i]);
    } else {
      keys.pushChar(options_.keys[i]);
    }
  }
}

std::uint64_t ReplayHost::virtualHundredths() const {
  return options_.startHundredths + static_cast<std::uint64_t>(nowMs_ / 10);
}

platform::ClockTime ReplayHost::timeOfDay() {
  return platform::clockTimeOf(
      static_cast<std::uint32_t>(virtualHundredths() % platform::kHundredthsPerDay));
}

platform::CalendarDate ReplayHost::dateOf(const platform::ClockTime& t) {
  int day = static_cast<int>(virtualHundredths() / platform::kHundredthsPerDay);
  if (day > 0 && platform::readingFromYesterday(t, timeOfDay())) --day;
  return platform::addDays(options_.startDate, day);
}

void ReplayHost::waitForKeyOrTime(const platform::ClockTime& until) {
  if (!platform::machine().keys.empty()) return;
  const std::int64_t next = nextSampleMs_();
  if (next < 0) haltProgram(0);
  if (next > nowMs_) {
    nowMs_ = next;
    return;
  }
  // The recorded instant is now or past: the next instant the program waits for.
  const std::uint32_t ahead = platform::hundredthsUntil(timeOfDay(), until, 0);
  nowMs_ = ahead == 0 ? nowMs_ + 10 : (nowMs_ / 10 + ahead) * 10;
}

void ReplayHost::waitForKey() {
  if (platform::machine().keys.empty()) haltProgram(0);
}

}  // namespace hosts
