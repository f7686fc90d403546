// The warn alarm: excursions past the warn levels, too fast a change and stale data, told to
// the host, the list and the observers.
#include "app/alarm/alarm.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

#include "app/common/read_file.h"
#include "app/common/report_error.h"
#include "platform/machine.h"

namespace app {

namespace {

// The sink slot holds a plain function and an untyped pointer; this turns the pointer given by
// installAlarmDetector back into the detector.
void takeSample(void* detector, const Sample& sample) {
  static_cast<AlarmDetector*>(detector)->checkSample(sample);
}

void takeRunEnd(void* detector) {
  static_cast<AlarmDetector*>(detector)->runEnded();
}

std::int64_t monotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The time between two samples of the settings' X unit, microseconds.
std::int64_t samplePaceUs() {
  if (settings.xUnit == "s") return 10000;
  if (settings.xUnit == "m") return 1000000;
  return 60000000;
}

// Now on the wall clock, as the real-time hosts' samples have it: the local date and time of
// day with its offset from UTC.
platform::ClockInstant wallInstant() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  platform::ClockInstant instant;
  instant.date = {static_cast<std::uint16_t>(local.tm_year + 1900),
                  static_cast<std::uint8_t>(local.tm_mon + 1),
                  static_cast<std::uint8_t>(local.tm_mday)};
  instant.time = {
      static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
      static_cast<std::uint16_t>(local.tm_sec), static_cast<std::uint16_t>(now.tv_nsec / 10000000)};
  instant.hasOffset = true;
  instant.offsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  return instant;
}

// Writes `value` with up to `digits` significant digits, without trailing zeros: 1.0 becomes 1. If
// it doesn't fit, `out` comes back unmoved, so the next text overwrites whatever was left there.
char* putValue(char* out, char* end, double value, int digits) {
  const auto [last, ec] = std::to_chars(out, end, value, std::chars_format::general, digits);
  return ec == std::errc{} ? last : out;
}

// The shortest text that reads back as `value` (a setting).
char* putShortest(char* out, char* end, double value) {
  const auto [last, ec] = std::to_chars(out, end, value);
  return ec == std::errc{} ? last : out;
}

// Hundredths as seconds with two decimals ("125.50").
char* putSeconds(char* out, char* end, std::int64_t hundredths) {
  if (hundredths < 0) hundredths = 0;
  out = putNumber(out, end, static_cast<long>(hundredths / 100));
  out = putChar(out, end, '.');
  return putNumber(out, end, static_cast<long>(hundredths % 100), 2);
}

constexpr std::int64_t hundredthsOfMs(std::int64_t ms) {
  return (ms + 9) / 10;  // a delay of 5 ms is still a delay
}

}  // namespace

std::string_view alarmLimitName(AlarmLimit limit) {
  switch (limit) {
    case AlarmLimit::Min:
      return "min";
    case AlarmLimit::Max:
      return "max";
    case AlarmLimit::Rate:
      return "anstieg";
    case AlarmLimit::Stale:
      return "keine Messwerte";
  }
  return "";
}

char* putAlarmText(char* out, char* end, const Alarm& alarm) {
  // "Alarm Kanal 1: 0.97654 V unter Warnwert min 1 V (10:23:00.00)"
  const bool raise = alarm.event == AlarmEvent::Raise;
  out = putText(out, end,
                raise                              ? "Alarm"
                : alarm.event == AlarmEvent::Clear ? "Ende"
                                                   : "Weiter Alarm");
  if (alarm.channel > 0) {
    out = putText(out, end, " Kanal ");
    out = putNumber(out, end, alarm.channel);
  }
  out = putText(out, end, ": ");
  switch (alarm.limit) {
    case AlarmLimit::Min:
    case AlarmLimit::Max:
      out = putValue(out, end, alarm.value, 5);
      out = putText(
          out, end,
          alarm.limit == AlarmLimit::Min ? " V unter Warnwert min " : " V über Warnwert max ");
      out = putValue(out, end, alarm.level, 5);
      out = putText(out, end, " V");
      break;
    case AlarmLimit::Rate:
      out = putValue(out, end, alarm.value, 5);
      out = putText(out, end, " V, Änderung über ");
      out = putValue(out, end, alarm.level, 5);
      out = putText(out, end, " V");
      break;
    case AlarmLimit::Stale:
      out = putText(out, end, "keine Messwerte");
      break;
  }
  if (!raise) {
    out = putText(out, end, alarm.event == AlarmEvent::Clear ? ", Dauer " : ", seit ");
    out = putSeconds(out, end, alarm.durationHundredths);
    out = putText(out, end, " s");
    if (alarm.limit != AlarmLimit::Stale) {
      out = putText(out, end, alarm.limit == AlarmLimit::Rate ? ", größte Änderung " : ", Extrem ");
      out = putValue(out, end, alarm.extreme, 5);
      out = putText(out, end, " V");
    }
    if (alarm.atEnd) out = putText(out, end, ", bei Programmende");
  }
  out = putText(out, end, " (");
  out = putText(out, end, alarm.time.size() > 11 ? alarm.time.substr(11, 11) : alarm.time);
  return putText(out, end, ")");
}

char* putAlarmJson(char* out, char* end, const Alarm& alarm, std::int64_t ms) {
  out = putText(out, end, R"({"zeit":")");
  out = putText(out, end, alarm.time);
  out = putText(out, end, R"(","ts":)");
  out = putNumber(out, end, static_cast<long>(ms));
  out = putText(out, end, R"(,"kanal":)");
  out = putNumber(out, end, alarm.channel);
  if (alarm.limit != AlarmLimit::Stale) {
    out = putText(out, end, R"(,"wert":)");
    out = putChannelValue(out, end, alarm.value);
  }
  out = putText(out, end, R"(,"grenze":")");
  out = putText(out, end, alarmLimitName(alarm.limit));
  out =
      putText(out, end, alarm.limit == AlarmLimit::Stale ? R"(","sekunden":)" : R"(","warnwert":)");
  out = putShortest(out, end, alarm.level);
  if (alarm.pairs) {
    out = putText(out, end, R"(,"ereignis":")");
    out = putText(out, end,
                  alarm.event == AlarmEvent::Raise   ? "alarm"
                  : alarm.event == AlarmEvent::Clear ? "ende"
                                                     : "erinnerung");
    out = putChar(out, end, '"');
    if (alarm.event != AlarmEvent::Raise) {
      out = putText(out, end, R"(,"dauer_s":)");
      out = putSeconds(out, end, alarm.durationHundredths);
      if (alarm.limit != AlarmLimit::Stale) {
        out = putText(out, end, R"(,"extremwert":)");
        out = putChannelValue(out, end, alarm.extreme);
      }
    }
    if (alarm.atEnd) out = putText(out, end, R"(,"programmende":true)");
  }
  out = putText(out, end, R"(,"objekt":)");
  out = putJsonText(out, end, settings.objectName.view());
  return putChar(out, end, '}');
}

AlarmDetector::AlarmDetector(std::unique_ptr<RecordFile> file) : list_(std::move(file)) {
  for (Channel& channel : channels_)
    channel.bucket.fill(-1);
}

AlarmDetector::~AlarmDetector() {
  clearSampleSink(SinkSlot::Alarm, this);
  stopStallWatch();
  std::string error;
  if (!list_.close(error)) reportError(error);
}

void AlarmDetector::configure(const AlarmOptions& options) {
  options_ = options;
  WatchTiming timing;
  timing.delay = hundredthsOfMs(options.delayMs);
  timing.clearDelay = hundredthsOfMs(options.clearDelayMs);
  timing.repeat = hundredthsOfMs(options.repeatMs);
  for (Channel& channel : channels_) {
    channel.level.setTiming(timing);
    channel.rate.setTiming(timing);
  }
  // Its duration is its delay.
  stale_.setTiming({0, 0, timing.repeat});
}

bool AlarmDetector::openList(const std::string& path, std::string& error) {
  const std::string_view header = options_.pairs ? kAlarmEventHeader : kAlarmHeader;
  // The list is continued and read back beside the recording: a FIFO or a device in its place
  // would hold the read below in its open, or take the lines and keep none.
  if (const std::string kind = notRegularKind(path); !kind.empty()) {
    error = "Alarmliste " + path + " ist keine reguläre Datei (" + kind + ")";
    return false;
  }
  // A list of the other form is not continued: its lines would not match the header.
  {
    std::ifstream existing(path);
    std::string first;
    if (existing && std::getline(existing, first) && !first.empty() && first + "\n" != header &&
        (first + "\n" == kAlarmHeader || first + "\n" == kAlarmEventHeader)) {
      error = "Alarmliste " + path + " hat die Spalten " + first +
              (options_.pairs ? ": Beginn und Ende brauchen eine neue Liste"
                              : ": der einfache Warnalarm braucht eine neue Liste");
      return false;
    }
  }
  return list_.open(path, header, "Alarmliste", error);
}

bool AlarmDetector::addObserver(AlarmObserver function, void* context) {
  return observers_.add(function, context);
}

void AlarmDetector::removeObserver(void* context) {
  observers_.remove(context);
}

void AlarmDetector::startRun() {
  for (Channel& channel : channels_) {
    if (options_.pairs) {
      channel.level.forgetPending();
      channel.rate.forgetPending();
    } else {
      channel.level.reset();
    }
    channel.bucket.fill(-1);
  }
}

void AlarmDetector::checkSample(const Sample& sample) {
  if (!sample.runOn) return;
  if (stallWatch_.joinable()) sampleDueUs_.store(monotonicUs() + samplePaceUs());
  // Number 0 with a pass of 1 or more is the first sample of a run (the later passes of a
  // continuous run count from 0 with pass 0).
  if (sample.number == 0 && sample.pass != 0) startRun();
  const std::int64_t t = platform::epochHundredthsOf(sample.instant);
  lastInstant_ = sample.instant;
  timeLength_ = 0;  // formed when an event needs it
  for (int n = 1; n <= sample.channelCount; ++n) {
    const double value = sample.values[static_cast<std::size_t>(n)];
    checkLevels(n, value, t);
    if (options_.rateWindowMs > 0) checkRate(channels_[static_cast<std::size_t>(n)], n, value, t);
  }
  if (stalled_.load(std::memory_order_relaxed) && stalled_.exchange(false)) tellStall(t);
  if (options_.staleMs > 0) checkStale(sample, t);
  seenSample_ = true;
}

void AlarmDetector::watchForStalls(AlarmObserver stalls, void* context, bool runEndDisarms) {
  if (options_.staleMs <= 0 || stallWatch_.joinable()) return;
  stallObserver_ = stalls;
  stallContext_ = context;
  runEndDisarms_ = runEndDisarms;
  addRunEndObserver(&takeRunEnd, this);
  stallWatch_ = std::thread([this] { watchStalls(); });
}

void AlarmDetector::stopStallWatch() {
  if (!stallWatch_.joinable()) return;
  {
    const std::lock_guard lock(stallMutex_);
    stallStop_ = true;
  }
  stallWake_.notify_all();
  stallWatch_.join();
  removeRunEndObserver(this);
}

void AlarmDetector::runEnded() {
  if (runEndDisarms_) sampleDueUs_.store(-1);
}

void AlarmDetector::watchStalls() {
  const std::int64_t limitUs = options_.staleMs * 1000;
  const auto period =
      std::chrono::milliseconds{std::clamp<std::int64_t>(options_.staleMs / 4, 10, 250)};
  std::unique_lock lock(stallMutex_);
  while (!stallStop_) {
    stallWake_.wait_for(lock, period);
    if (stallStop_) break;
    const std::int64_t due = sampleDueUs_.load();
    if (due < 0 || stalled_.load() || staleOpen_.load() || monotonicUs() - due < limitUs) continue;
    stalledAt_ = wallInstant();
    stalled_.store(true);
    if (stallObserver_ == nullptr) continue;
    std::array<char, kSampleTimeCapacity> time{};
    const char* end = putInstant(time.data(), time.data() + time.size(), stalledAt_);
    Alarm alarm;
    alarm.limit = AlarmLimit::Stale;
    alarm.level = static_cast<double>(hundredthsOfMs(options_.staleMs)) / 100.0;
    alarm.instant = stalledAt_;
    alarm.time = std::string_view(time.data(), static_cast<std::size_t>(end - time.data()));
    alarm.pairs = true;
    lock.unlock();
    stallObserver_(stallContext_, alarm);
    lock.lock();
  }
}

void AlarmDetector::tellStall(std::int64_t t) {
  if (stale_.open()) return;  // raised by the samples already
  platform::ClockInstant at;
  {
    const std::lock_guard lock(stallMutex_);
    at = stalledAt_;
  }
  staleFrom_ = lastValid_ >= 0 ? lastValid_ : t;
  stale_.raisedAt(platform::epochHundredthsOf(at));
  staleOpen_.store(true);
  Alarm alarm;
  alarm.limit = AlarmLimit::Stale;
  alarm.level = static_cast<double>(hundredthsOfMs(options_.staleMs)) / 100.0;
  alarm.event = AlarmEvent::Raise;
  alarm.late = true;
  alarm.instant = at;
  timeLength_ = 0;
  tell(alarm);
  timeLength_ = 0;
}

void AlarmDetector::checkLevels(int n, double value, std::int64_t t) {
  Channel& channel = channels_[static_cast<std::size_t>(n)];
  channel.last = value;
  const bool below = value < settings.warnMin;
  const bool above = value > settings.warnMax;
  if (channel.level.state() == WatchState::Inside && (below || above))
    channel.limit = below ? AlarmLimit::Min : AlarmLimit::Max;
  const double h = options_.hysteresisVolts;
  const bool back = value >= settings.warnMin + h && value <= settings.warnMax - h;
  const bool lowest = channel.limit == AlarmLimit::Min;
  const WatchEvent event = channel.level.step(t, below || above, back, value, lowest);
  if (event == WatchEvent::None) return;
  Alarm alarm;
  alarm.channel = n;
  alarm.value = value;
  alarm.limit = channel.limit;
  alarm.level = lowest ? settings.warnMin : settings.warnMax;
  alarm.extreme = channel.level.extreme();
  alarm.durationHundredths = t - channel.level.began();
  tellEvent(alarm, event);
}

void AlarmDetector::checkRate(Channel& channel, int n, double value, std::int64_t t) {
  // The change within the window: the reading's distance from the oldest reading of the last
  // `window` (since the run's start while the window is not yet full). The first reading of
  // each bucket is kept, and kBuckets - 1 buckets span the window, so the reference is at most
  // a bucket younger than the window's start.
  const std::int64_t window = std::max<std::int64_t>(hundredthsOfMs(options_.rateWindowMs), 1);
  constexpr auto kSpan = static_cast<std::int64_t>(Channel::kBuckets - 1);
  const std::int64_t length = (window + kSpan - 1) / kSpan;
  const std::int64_t now = t / length;
  const auto slot = static_cast<std::size_t>(now % static_cast<std::int64_t>(Channel::kBuckets));
  if (channel.bucket[slot] != now) {
    channel.bucket[slot] = now;
    channel.firstTime[slot] = t;
    channel.firstValue[slot] = value;
  }
  std::int64_t oldest = t;
  double reference = value;
  for (std::size_t i = 0; i < Channel::kBuckets; ++i) {
    if (channel.bucket[i] >= 0 && now - channel.bucket[i] <= kSpan &&
        channel.firstTime[i] >= t - window && channel.firstTime[i] < oldest) {
      oldest = channel.firstTime[i];
      reference = channel.firstValue[i];
    }
  }
  channel.change = std::fabs(value - reference);
  const bool fast = channel.change > options_.rateVolts;
  const WatchEvent event = channel.rate.step(t, fast, !fast, channel.change, false);
  if (event == WatchEvent::None) return;
  Alarm alarm;
  alarm.channel = n;
  alarm.value = value;
  alarm.limit = AlarmLimit::Rate;
  alarm.level = options_.rateVolts;
  alarm.extreme = channel.rate.extreme();
  alarm.durationHundredths = t - channel.rate.began();
  tellEvent(alarm, event);
}

void AlarmDetector::checkStale(const Sample& sample, std::int64_t t) {
  bool valid = !seenSample_ || sample.emptyBusReads == emptyBusReads_;
  emptyBusReads_ = sample.emptyBusReads;
  if (valid && options_.staleZero) {
    bool allZero = sample.channelCount > 0;
    for (int n = 1; n <= sample.channelCount; ++n)
      allZero = allZero && sample.values[static_cast<std::size_t>(n)] == 0.0;
    valid = !allZero;
  }
  if (lastValid_ < 0) lastValid_ = t;  // the watch begins with the first sample
  const std::int64_t limit = hundredthsOfMs(options_.staleMs);
  const bool stale = !valid && t - lastValid_ >= limit;
  if (stale && stale_.state() == WatchState::Inside) staleFrom_ = lastValid_;
  if (valid) lastValid_ = t;
  const WatchEvent event = stale_.step(t, stale, valid, 0, false);
  staleOpen_.store(stale_.open(), std::memory_order_relaxed);
  if (event == WatchEvent::None) return;
  Alarm alarm;
  alarm.limit = AlarmLimit::Stale;
  alarm.level = static_cast<double>(limit) / 100.0;
  alarm.durationHundredths = t - staleFrom_;
  tellEvent(alarm, event);
}

void AlarmDetector::tellEvent(Alarm& alarm, WatchEvent event) {
  alarm.event = event == WatchEvent::Raise   ? AlarmEvent::Raise
                : event == WatchEvent::Clear ? AlarmEvent::Clear
                                             : AlarmEvent::Repeat;
  alarm.instant = lastInstant_;
  tell(alarm);
}

void AlarmDetector::finish(const platform::ClockInstant* end) {
  if (!options_.pairs || !seenSample_) return;
  lastInstant_ = end ? *end : lastInstant_;
  timeLength_ = 0;
  const std::int64_t t = platform::epochHundredthsOf(lastInstant_);
  const auto close = [&](ExcursionWatch& watch, Alarm alarm) {
    if (!watch.open()) return;
    alarm.event = AlarmEvent::Clear;
    alarm.atEnd = true;
    alarm.extreme = watch.extreme();
    alarm.durationHundredths = t - watch.began();
    alarm.instant = lastInstant_;
    watch.reset();
    tell(alarm);
  };
  for (int n = 1; n <= kChannels; ++n) {
    Channel& channel = channels_[static_cast<std::size_t>(n)];
    Alarm level;
    level.channel = n;
    level.limit = channel.limit;
    level.level = channel.limit == AlarmLimit::Min ? settings.warnMin : settings.warnMax;
    level.value = channel.last;
    close(channel.level, level);
    Alarm rate;
    rate.channel = n;
    rate.limit = AlarmLimit::Rate;
    rate.level = options_.rateVolts;
    rate.value = channel.last;
    close(channel.rate, rate);
  }
  Alarm stale;
  stale.limit = AlarmLimit::Stale;
  stale.level = static_cast<double>(hundredthsOfMs(options_.staleMs)) / 100.0;
  if (stale_.open()) {
    stale.event = AlarmEvent::Clear;
    stale.atEnd = true;
    stale.durationHundredths = t - staleFrom_;
    stale.instant = lastInstant_;
    stale_.reset();
    tell(stale);
  }
}

std::string_view AlarmDetector::timeOf(const platform::ClockInstant& instant) {
  if (timeLength_ == 0)
    timeLength_ = static_cast<std::size_t>(
        putInstant(time_.data(), time_.data() + time_.size(), instant) - time_.data());
  return {time_.data(), timeLength_};
}

void AlarmDetector::tell(const Alarm& given) {
  Alarm alarm = given;
  alarm.pairs = options_.pairs;
  alarm.time = timeOf(alarm.instant);
  if (alarm.event == AlarmEvent::Raise) ++raised_;
  if (alarm.event == AlarmEvent::Clear) ++cleared_;
  // The plain alarm has its raise alone.
  if (!options_.pairs && alarm.event != AlarmEvent::Raise) return;
  if (alarm.event != AlarmEvent::Repeat) listLine(alarm);
  if (alarm.event == AlarmEvent::Raise) alertHost(alarm);
  observers_.tell(alarm);
}

void AlarmDetector::listLine(const Alarm& alarm) {
  if (!list_.isOpen()) return;
  char* out = line_.data();
  char* const end = line_.data() + line_.size();
  out = putText(out, end, alarm.time);
  out = putText(out, end, ",");
  if (alarm.channel > 0) out = putNumber(out, end, alarm.channel);
  out = putText(out, end, ",");
  if (alarm.limit != AlarmLimit::Stale) out = putChannelValue(out, end, alarm.value);
  out = putText(out, end, ",");
  out = putText(out, end, alarmLimitName(alarm.limit));
  if (options_.pairs) {
    const bool raise = alarm.event == AlarmEvent::Raise;
    out = putText(out, end, raise ? ",alarm," : alarm.atEnd ? ",programmende," : ",ende,");
    if (!raise) out = putSeconds(out, end, alarm.durationHundredths);
    out = putText(out, end, ",");
    if (!raise && alarm.limit != AlarmLimit::Stale) out = putChannelValue(out, end, alarm.extreme);
  }
  out = putText(out, end, "\n");
  list_.append(std::string_view(line_.data(), static_cast<std::size_t>(out - line_.data())));
}

void AlarmDetector::alertHost(const Alarm& alarm) {
  platform::Host* host = platform::machine().host;
  if (!host) return;
  char* const out = putAlarmText(text_.data(), text_.data() + text_.size(), alarm);
  host->alert(std::string_view(text_.data(), static_cast<std::size_t>(out - text_.data())));
}

void installAlarmDetector(AlarmDetector* detector) {
  setSampleSink(SinkSlot::Alarm, detector ? &takeSample : nullptr, detector);
}

}  // namespace app
