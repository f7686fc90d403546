// The headless host: script execution on the virtual clock.
#include "hosts/headless/headless_host.h"

#include "platform/halt.h"
#include "platform/machine.h"

namespace hosts {

HeadlessHost::HeadlessHost(Options options, Script script)
    : options_(std::move(options)), script_(std::move(script)) {}

namespace {

void pushKeys(const ScriptCommand& cmd) {
  platform::KeyQueue& keys = platform::machine().keys;
  for (std::size_t i = 0; i < cmd.keys.size(); ++i) {
    if (cmd.keys[i] == 0 && i + 1 < cmd.keys.size()) {
      keys.pushExtended(cmd.keys[++i]);
    } else {
      keys.pushChar(cmd.keys[i]);
    }
  }
}

}  // namespace

void HeadlessHost::start() {
  // Keys at the top of the script are already in the buffer when the program starts.
  while (next_ < script_.commands.size() &&
         script_.commands[next_].kind == ScriptCommand::Kind::Keys) {
    pushKeys(script_.commands[next_++]);
  }
}

platform::ClockTime HeadlessHost::timeOfDay() {
  const auto hundredths = static_cast<std::uint32_t>(
      (options_.startHundredths + static_cast<std::uint64_t>(nowMs_ / 10)) %
      platform::kHundredthsPerDay);
  return platform::clockTimeOf(hundredths);
}

platform::CalendarDate HeadlessHost::dateOf(const platform::ClockTime& t) {
  const std::uint64_t cs = options_.startHundredths + static_cast<std::uint64_t>(nowMs_ / 10);
  int day = static_cast<int>(cs / platform::kHundredthsPerDay);
  const platform::ClockTime now = platform::clockTimeOf(static_cast<std::uint32_t>(cs));
  if (day > 0 && platform::readingFromYesterday(t, now)) --day;
  return platform::addDays(options_.startDate, day);
}

std::int64_t HeadlessHost::msAtNextOccurrence(const platform::ClockTime& t) const {
  const std::int64_t nowCs = (options_.startHundredths + nowMs_ / 10) % platform::kHundredthsPerDay;
  std::int64_t delta = static_cast<std::int64_t>(platform::hundredthsOfDay(t)) - nowCs;
  if (delta <= 0) delta += platform::kHundredthsPerDay;
  // The start of that hundredth on the virtual millisecond clock.
  return (nowMs_ / 10 + delta) * 10;
}

void HeadlessHost::runScript() {
  platform::KeyQueue& keys = platform::machine().keys;
  while (keys.empty() && !waiting_) {
    if (next_ >= script_.commands.size()) haltProgram(0);
    const ScriptCommand& cmd = script_.commands[next_++];
    switch (cmd.kind) {
      case ScriptCommand::Kind::Keys:
        pushKeys(cmd);
        break;
      case ScriptCommand::Kind::Wait:
        waiting_ = true;
        deadlineMs_ = nowMs_ + cmd.durationMs;
        break;
      case ScriptCommand::Kind::Until:
        waiting_ = true;
        deadlineMs_ = msAtNextOccurrence(platform::clockTimeOf(cmd.untilHundredths));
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
    if (!keys.empty()) return;
    if (waiting_) {
      const std::int64_t untilMs = msAtNextOccurrence(until);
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
  while (keys.empty()) {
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
