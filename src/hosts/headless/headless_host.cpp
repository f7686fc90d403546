// The headless host: script execution on the virtual clock.
#include "hosts/headless/headless_host.h"

#include "platform/halt.h"
#include "platform/machine.h"

namespace hosts {

HeadlessHost::HeadlessHost(Options options, Script script)
    : options_(std::move(options)), script_(std::move(script)) {
  clock_.startHundredths = options_.startHundredths;
  clock_.startDate = options_.startDate;
}

void HeadlessHost::start() {
  // Keys at the top of the script are already in the buffer when the program starts, as many
  // as it holds; the rest follow as the program takes keys.
  while (next_ < script_.commands.size() &&
         script_.commands[next_].kind == ScriptCommand::Kind::Keys) {
    keys_.add(script_.commands[next_++].keys);
  }
}

std::int64_t HeadlessHost::msWhenReached(std::uint32_t targetOfDay) {
  const std::uint32_t ahead =
      platform::hundredthsUntil(timeOfDay(), platform::clockTimeOf(targetOfDay), 0);
  if (ahead == 0) return clock_.nowMs;  // the clock shows that time now
  // The start of that hundredth on the virtual millisecond clock.
  return (clock_.nowMs / 10 + ahead) * 10;
}

void HeadlessHost::runScript() {
  platform::KeyQueue& keys = platform::machine().keys;
  for (keys_.feed(); keys.empty() && !waiting_; keys_.feed()) {
    if (next_ >= script_.commands.size()) haltProgram(0);
    const ScriptCommand& cmd = script_.commands[next_++];
    switch (cmd.kind) {
      case ScriptCommand::Kind::Keys:
        keys_.add(cmd.keys);
        break;
      case ScriptCommand::Kind::Wait:
        waiting_ = true;
        deadlineMs_ = clock_.nowMs + cmd.durationMs;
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
    keys_.feed();
    if (!keys.empty()) return;
    if (waiting_) {
      const std::int64_t untilMs = msWhenReached(platform::hundredthsOfDay(until));
      // Turns in which nothing can happen are skipped: the loop turns next just before the
      // end of the wait, with the time key the skipped turns would have left it.
      if (untilMs < deadlineMs_ - 1 && options_.idle && options_.idle()) {
        clock_.nowMs = deadlineMs_ - 1;
        return;
      }
      if (untilMs <= deadlineMs_) {
        clock_.nowMs = untilMs;
        if (untilMs == deadlineMs_) waiting_ = false;
        return;
      }
      clock_.nowMs = deadlineMs_;
      waiting_ = false;
    }
    runScript();
  }
}

void HeadlessHost::waitForKey() {
  platform::KeyQueue& keys = platform::machine().keys;
  for (keys_.feed(); keys.empty(); keys_.feed()) {
    if (waiting_) {
      clock_.nowMs = deadlineMs_;
      waiting_ = false;
    }
    runScript();
  }
}

void HeadlessHost::writeSnapshot(const std::string& name) {
  writeSnapshotFiles(options_.snapshotDir, name);
}

}  // namespace hosts
