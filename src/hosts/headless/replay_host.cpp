// The render's host: the clock follows the recorded instants.
#include "hosts/headless/replay_host.h"

#include "platform/halt.h"
#include "platform/machine.h"

namespace hosts {

ReplayHost::ReplayHost(Options options, std::function<std::int64_t()> nextSampleMs)
    : options_(std::move(options)), nextSampleMs_(std::move(nextSampleMs)) {
  clock_.startHundredths = options_.startHundredths;
  clock_.startDate = options_.startDate;
}

void ReplayHost::start() {
  keys_.add(options_.keys);
}

void ReplayHost::waitForKeyOrTime(const platform::ClockTime& until) {
  keys_.feed();
  if (!platform::machine().keys.empty()) return;
  const std::int64_t next = nextSampleMs_();
  if (next < 0) haltProgram(0);
  if (next > clock_.nowMs) {
    clock_.nowMs = next;
    return;
  }
  // The recorded instant is now or past: the next instant the program waits for.
  const std::uint32_t ahead = platform::hundredthsUntil(clock_.timeOfDay(), until, 0);
  clock_.nowMs = ahead == 0 ? clock_.nowMs + 10 : (clock_.nowMs / 10 + ahead) * 10;
}

void ReplayHost::waitForKey() {
  keys_.feed();
  if (platform::machine().keys.empty()) haltProgram(0);
}

}  // namespace hosts
