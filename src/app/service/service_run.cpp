// The service's run: the host, the continuous run, the watch over the samples.
#include "app/service/service_run.h"

#include <cstdio>
#include <utility>

#include "app/common/observers.h"
#include "app/common/report_error.h"
#include "app/common/sample_text.h"
#include "app/run/program.h"
#include "hosts/common/real_clock.h"
#include "hosts/service/service_host.h"
#include "platform/dos_keys.h"
#include "platform/machine.h"
#include "records/run_state.h"
#include "records/settings.h"

namespace app {

namespace {

// STATUS= at most this often.
constexpr std::int64_t kStatusIntervalMs = 1000;

}  // namespace

ServiceWatch::ServiceWatch(NotifySocket& socket, std::string record, const LineLog* log)
    : socket_(socket), record_(std::move(record)), log_(log) {}

void ServiceWatch::sampleTaken(const Sample& sample, std::int64_t nowMs) {
  // A sampling that hung (a converter's driver, the disk under the main loop) could say
  // nothing while it hung: the gap is told now.
  if (lastSampleMs_ >= 0 && socket_.watchdogMs() > 0 &&
      nowMs - lastSampleMs_ > expectedGapMs() + socket_.watchdogMs()) {
    reportMessage(MessagePriority::Warning,
                  "Watchdog: " + std::to_string(nowMs - lastSampleMs_) +
                      " ms keine Messung, keine Meldung an den Dienstverwalter");
  }
  ++samples_;
  if (lastSampleMs_ >= 0) gapMs_ = nowMs - lastSampleMs_;
  lastSampleMs_ = nowMs;
  char* end = putInstant(lastTime_.data(), lastTime_.data() + lastTime_.size() - 1, sample.instant);
  *end = '\0';
  if (samples_ == 1) sendStatus(nowMs, "READY=1\n");
  turn(nowMs);
}

std::int64_t ServiceWatch::expectedGapMs() const {
  // The gap the time key's unit sets between two samples (a hundredth, a second, a minute), or
  // the last one seen when longer (the scan of many channels takes its time).
  const std::int64_t gap = settings.xUnit == "s" ? 10 : settings.xUnit == "m" ? 1000 : 60000;
  return gapMs_ > gap ? gapMs_ : gap;
}

void ServiceWatch::setWaiting(bool waiting) {
  waiting_ = waiting;
  // The samples start again from now.
  if (!waiting) lastSampleMs_ = hosts::monotonicMs();
}

bool ServiceWatch::inTime(std::int64_t nowMs) {
  const std::int64_t interval = socket_.watchdogMs();
  if (lastSampleMs_ < 0) return false;
  if (!waiting_ && nowMs - lastSampleMs_ > expectedGapMs() + interval) {
    tellStall("keine Messung mehr");
    return false;
  }
  if (log_ != nullptr && log_->isOpen()) {
    const std::uint64_t handed = log_->handedBytes();
    const std::uint64_t taken = log_->takenBytes();
    if (taken >= handed || (behindSinceMs_ >= 0 && taken >= behindMark_)) {
      // Caught up, or took what it was behind by when last looked at: the time runs anew.
      behindSinceMs_ = taken >= handed ? -1 : nowMs;
      behindMark_ = handed;
    } else if (behindSinceMs_ < 0) {
      behindSinceMs_ = nowMs;
      behindMark_ = handed;
    } else if (nowMs - behindSinceMs_ > interval) {
      tellStall("der Datenträger nimmt die Zeilen nicht an");
      return false;
    }
  }
  if (stalled_) {
    stalled_ = false;
    reportMessage(MessagePriority::Info, "Messungen wieder rechtzeitig");
  }
  return true;
}

void ServiceWatch::tellStall(const char* why) {
  if (stalled_) return;
  stalled_ = true;
  reportMessage(MessagePriority::Warning,
                std::string("Watchdog: ") + why + ", keine Meldung mehr an den Dienstverwalter");
}

void ServiceWatch::followDisk() {
  if (log_ == nullptr || !log_->isOpen()) return;
  const bool full = log_->deviceFull();
  if (full == diskFull_) return;
  diskFull_ = full;
  const std::uint64_t skipped = log_->skippedLines();
  if (full) {
    skippedBefore_ = skipped;
    reportMessage(
        MessagePriority::Warning,
        "Datenträger voll: Messungen werden gezählt, nicht aufgezeichnet (" + record_ + ")");
  } else {
    reportMessage(MessagePriority::Info,
                  "Datenträger nimmt wieder an: " + std::to_string(skipped - skippedBefore_) +
                      " Zeilen nicht aufgezeichnet (" + record_ + ")");
  }
}

void ServiceWatch::turn(std::int64_t nowMs) {
  followDisk();
  if (samples_ == 0) return;
  const std::int64_t interval = socket_.watchdogMs();
  if (interval > 0 && (lastPingMs_ < 0 || nowMs - lastPingMs_ >= interval / 2) && inTime(nowMs)) {
    socket_.send("WATCHDOG=1");
    lastPingMs_ = nowMs;
  }
  if (samples_ != samplesTold_ && nowMs - lastStatusMs_ >= kStatusIntervalMs) sendStatus(nowMs, "");
}

void ServiceWatch::sendStatus(std::int64_t nowMs, const char* before) {
  const int n = std::snprintf(
      message_.data(), message_.size(), "%sSTATUS=%llu Messungen in %s, letzte %s", before,
      static_cast<unsigned long long>(samples_), record_.c_str(), lastTime_.data());
  if (n > 0) {
    const std::size_t length = static_cast<std::size_t>(n) < message_.size()
                                   ? static_cast<std::size_t>(n)
                                   : message_.size() - 1;
    socket_.send(std::string_view(message_.data(), length));
  }
  samplesTold_ = samples_;
  lastStatusMs_ = nowMs;
}

namespace {

struct ServiceRun {
  ServiceWatch* watch = nullptr;
  hosts::ConverterDevice* serial = nullptr;
  LineLog* log = nullptr;
  bool resumeAtNewRun = false;  // the log takes lines again at the next run's start
  bool startAfterStop = false;  // Alt-T is given for a new run: Alt-E once the run has stopped
  bool started = false;
  // The serial device: the accesses that found none when last looked at, whether the run is
  // stopped for a device that went away, since when, and the samples that were not taken.
  std::uint64_t missedSeen = 0;
  bool interrupted = false;
  std::int64_t interruptedMs = 0;
  std::int64_t lastTryMs = 0;
  std::uint64_t missedSamples = 0;
};

void takeWatchedSample(void* watch, const Sample& sample) {
  static_cast<ServiceWatch*>(watch)->sampleTaken(sample, hosts::monotonicMs());
}

void pushKey(char altLetter) {
  platform::machine().keys.pushExtended(platform::scan::altLetter(altLetter));
}

// A sample whose scan met no device read the empty bus: it is counted, never recorded, and the
// run stops (as Alt-T stops it) until the device is back, so that the recording holds only
// readings the converter gave and the run after the gap starts as a run of its own (Nr 0).
bool gateSample(void* context, const Sample& sample) {
  ServiceRun& run = *static_cast<ServiceRun*>(context);
  if (run.resumeAtNewRun && sample.runOn && sample.number == 0 && sample.pass != 0) {
    run.resumeAtNewRun = false;
    run.log->resumeAfterFull();
  }
  if (run.serial == nullptr) return true;
  const std::uint64_t missed = run.serial->missedAccesses();
  const bool clean = missed == run.missedSeen;
  run.missedSeen = missed;
  if (clean && !run.interrupted) return true;
  ++run.missedSamples;
  if (!run.interrupted) {
    run.interrupted = true;
    run.interruptedMs = hosts::monotonicMs();
    run.lastTryMs = run.interruptedMs;
    run.watch->setWaiting(true);
    reportMessage(MessagePriority::Warning,
                  "Wandler " + run.serial->deviceAt(settings.portBase) +
                      " fehlt: Messungen werden gezählt, nicht aufgezeichnet; neuer Versuch "
                      "jede Sekunde");
    pushKey('t');
  }
  return false;
}

// Once a second while the run is stopped for the device: when it opens again, a new run.
void retryDevice(ServiceRun& run, std::int64_t nowMs) {
  if (!run.interrupted || !RunState.empty() || nowMs - run.lastTryMs < 1000) return;
  run.lastTryMs = nowMs;
  if (run.serial->openDeviceAt(settings.portBase) != 0) return;
  run.interrupted = false;
  run.missedSeen = run.serial->missedAccesses();
  run.watch->setWaiting(false);
  // The steps of the clock the run missed while it stood: the samples it would have taken.
  const std::int64_t stepMs = settings.xUnit == "s" ? 10 : settings.xUnit == "m" ? 1000 : 60000;
  const auto missedSteps = static_cast<std::uint64_t>((nowMs - run.interruptedMs) / stepMs);
  run.missedSamples += missedSteps;
  reportMessage(MessagePriority::Info,
                "Wandler " + run.serial->deviceAt(settings.portBase) + " wieder da nach " +
                    std::to_string((nowMs - run.interruptedMs + 500) / 1000) + " s (" +
                    std::to_string(missedSteps) + " Messungen ausgefallen); neuer Lauf");
  pushKey('e');
}

// The service's run is continuous whatever the options say: a run that ended after its last
// sample would only be started again by the manager.
void makeContinuous(void*) {
  settings.continuous = "j";
}

}  // namespace

void installServiceWatch(ServiceWatch* watch) {
  setSampleSink(SinkSlot::Watch, watch ? &takeWatchedSample : nullptr, watch);
}

int runService(const ServiceOptions& options) {
  NotifySocket socket;
  std::string error;
  if (!socket.openFromEnvironment(error)) {
    reportMessage(MessagePriority::Warning, error + " (keine Meldungen an den Dienstverwalter)");
  }
  ServiceWatch watch(socket, options.record, options.log);
  ServiceRun run{&watch, options.serial, options.log};
  installServiceWatch(&watch);
  setSampleGate(&gateSample, &run);
  addStartObserver(&makeContinuous, &run);
  hosts::ServiceHost host([&run, &watch] {
    // The run starts at the system's first wait, after its defaults and the start settings,
    // as Alt-E starts it.
    if (!run.started) {
      run.started = true;
      pushKey('e');
    }
    const std::int64_t now = hosts::monotonicMs();
    if (run.serial) retryDevice(run, now);
    watch.turn(now);
    // The disk has room again: a new run, whose first line the log takes again, so that no
    // run has a hole where the lines were not written.
    // Alt-T stops the run only at the clock's next step, and Alt-E is taken only while no run
    // is on, so the new run's Alt-E waits for the stop.
    if (run.log && run.log->deviceFull() && run.log->roomAgain() && !run.resumeAtNewRun &&
        !RunState.empty()) {
      run.resumeAtNewRun = true;
      run.startAfterStop = true;
      pushKey('t');
    } else if (run.startAfterStop && RunState.empty()) {
      run.startAfterStop = false;
      pushKey('e');
    }
  });
  int status = 2;
  if (!host.start(error)) {
    reportError(error);
  } else {
    status = runProgram(host);
  }
  socket.send("STOPPING=1");
  if (run.missedSamples > 0) {
    reportMessage(MessagePriority::Warning, std::to_string(run.missedSamples) +
                                                " Messungen ohne Wandler nicht aufgezeichnet");
  }
  setSampleGate(nullptr, nullptr);
  removeStartObserver(&run);
  clearSampleSink(SinkSlot::Watch, &watch);
  return status;
}

}  // namespace app
