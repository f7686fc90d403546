// The headless host: script execution on the virtual clock.
#include "hosts/headless/headless_host.h"

#include "platform/halt.h"
#include "platform/machine.h"

namespace hosts {

HeadlessHost::HeadlessHost(Options options, Script script)
    : options_(std::move(options)), script_(std::move(script)) {}

void HeadlessHost::queueKeys(const ScriptCommand& cmd) {
  pending_.insert(pending_.end(), cmd.keys.begin(), cmd.keys.end());
  feedKeys();
}

void HeadlessHost::feedKeys() {
  platform::KeyQueue& keys = platform::machine().keys;
  while (pendingAt_ < pending_.size()) {
    const std::uint8_t code = pending_[pendingAt_];
    const bool extended = code == 0 && pendingAt_ + 1 < pending_.size();
    if (extended ? !keys.pushExtended(pending_[pendingAt_ + 1]) : !keys.pushChar(code)) return;
    pendingAt_ += extended ? 2 : 1;
  }
  pending_.clear();
  pendingAt_ = 0;
}

void HeadlessHost::start() {
  // Keys at the top of the script are already in the buffer when the program starts, as many
  // as it holds; the rest follow as the program takes keys.
  while (next_ < script_.commands.size() &&
         script_.commands[next_].kind == ScriptCommand::Kind::Keys) {
    queueKeys(script_.commands[next_++]);
  }
}

std::uint64_t HeadlessHost::virtualHundredths() const {
  return options_.startHundredths + static_cast<std::uint64_t>(nowMs_ / 10);
}

platform::ClockTime HeadlessHost::timeOfDay() {
  return platform::clockTimeOf(
      static_cast<std::uint32_t>(virtualHundredths() % platform::kHundredthsPerDay));
}

platform::CalendarDate HeadlessHost::dateOf(const platform::ClockTime& t) {
  int day = static_cast<int>(virtualHundredths() / platform::kHundredthsPerDay);
  if (day > 0 && platform::readingFromYesterday(t, timeOfDay())) --day;
  return platform::addDays(options_.startDate, day);
}

std::int64_t HeadlessHost::msWhenReached(std::uint32_t targetOfDay) {
  const std::uint32_t ahead =
      platform::hundredthsUntil(timeOfDay(), platform::clockTimeOf(targetOfDay), 0);
  if (ahead == 0) return nowMs_;  // the clock shows that time now
  // The start of that hundredth on the virtual millisecond clock.
  return (nowMs_ / 10 + ahead) * 10;
}

void HeadlessHost::runScript() {
  platform::KeyQueue& keys = platform::machine().keys;
  for (feedKeys(); keys.empty() && !waiting_; feedKeys()) {
    if (next_ >= script_.commands.size()) haltProgram(0);
    const ScriptCommand& cmd = script_.commands[next_++];
    switch (cmd.kind) {
      case ScriptCommand::Kind::Keys:
        queueKeys(cmd);
        break;
      case ScriptCommand::Kind::Wait:
        waiting_ = true;
        deadlineMs_ = nowMs_ + cmd.durationMs;
        break;
      case ScriptCommand::Kind::Until:
        waiting_ = true;
        deadlineMs_ = msWhenReached(cmd.untilHundredths);
        break;
      case ScriptCommand::Kind::Snapshot:
        // Every key queued before it has been read, and the program waits.
        if (snapshotHandler_) {
          snapshotHandler_(cmd.name);
        } else {
          writeSnapshot(cmd.name);
        }
        break;
      case ScriptCommand::Kind::Quit:
        haltProgram(0);
    }
  }
}

void HeadlessHost::waitForKeyOrTime(const platform::ClockTime& until) {
  platform::KeyQueue& keys = platform::machine().keys;
  for (;;) {
    feedKeys();
    if (!keys.empty()) return;
    if (waiting_) {
      const std::int64_t untilMs = msWhenReached(platform::hundredthsOfDay(until));
      // Turns in which nothing can happen are skipped: the loop turns next just before the
      // end of the wait, with the time key the skipped turns would have left it.
      if (untilMs < deadlineMs_ - 1 && options_.idle && options_.idle()) {
        nowMs_ = deadlineMs_ - 1;
        return;
      }
      if (untilMs <= deadlineMs_) {
        nowMs_ = untilMs;
        if (untilMs == deadlineMs_) waiting_ = false;
        return;
      }
      nowMs_ = deadlineMs_;
      waiting_ = false;
    }
    runScript();
  }
}

void HeadlessHost::waitForKey() {
  platform::KeyQueue& keys = platform::machine().keys;
  for (feedKeys(); keys.empty(); feedKeys()) {
    if (waiting_) {
      nowMs_ = deadlineMs_;
      waiting_ = false;
    }
    runScript();
  }
}

void HeadlessHost::writeSnapshot(const std::string& name) {
  writeSnapshotFiles(options_.snapshotDir, name);
}

}  // namespace hosts
