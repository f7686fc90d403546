// The warn alarm: excursions past the warn levels, told to the host, the list and observers.
#include "app/alarm/alarm.h"

#include <charconv>

#include "app/common/report_error.h"
#include "app/common/sample_text.h"
#include "platform/machine.h"

namespace app {

namespace {

// The sink slot holds a plain function and an untyped pointer; this turns the pointer given by
// installAlarmDetector back into the detector.
void takeSample(void* detector, const Sample& sample) {
  static_cast<AlarmDetector*>(detector)->checkSample(sample);
}

// Writes `value` with up to `digits` significant digits, without trailing zeros: 1.0 becomes 1. If
// it doesn't fit, `out` comes back unmoved, so the next text overwrites whatever was left there.
char* putValue(char* out, char* end, double value, int digits) {
  const auto [last, ec] = std::to_chars(out, end, value, std::chars_format::general, digits);
  return ec == std::errc{} ? last : out;
}

}  // namespace

AlarmDetector::AlarmDetector(std::unique_ptr<RecordFile> file) : list_(std::move(file)) {}

// Leaves the sink first, so that no sample reaches a detector whose list is already closed. A
// destructor can't return the error of closing, hence the report.
AlarmDetector::~AlarmDetector() {
  clearSampleSink(SinkSlot::Alarm, this);
  std::string error;
  if (!list_.close(error)) reportError(error);
}

bool AlarmDetector::openList(const std::string& path, std::string& error) {
  return list_.open(path, kAlarmHeader, "Alarmliste", error);
}

bool AlarmDetector::addObserver(AlarmObserver function, void* context) {
  return observers_.add(function, context);
}

void AlarmDetector::removeObserver(void* context) {
  observers_.remove(context);
}

// Compares each channel with the warn levels and raises on the step from inside to outside. With
// levels 1 and 4, the readings 0.9, 0.8, 1.0, 0.9 raise at the first and the fourth: 1.0 counts as
// inside and arms the channel again.
void AlarmDetector::checkSample(const Sample& sample) {
  if (!sample.runOn) return;
  // Number 0 with a pass of 1 or more is the first sample of a run (the later passes of a
  // continuous run count from 0 with pass 0).
  if (sample.number == 0 && sample.pass != 0) outside_.fill(false);
  // The time is formatted at the first alarm of this sample and reused for its other channels; a
  // sample without an alarm skips that work.
  std::array<char, kSampleTimeCapacity> time{};
  std::size_t timeLength = 0;
  for (int n = 1; n <= sample.channelCount; ++n) {
    const double value = sample.values[static_cast<std::size_t>(n)];
    const bool below = value < settings.warnMin;
    const bool above = value > settings.warnMax;
    const auto slot = static_cast<std::size_t>(n);
    if (!below && !above) {
      outside_[slot] = false;
      continue;
    }
    // One flag covers both limits, so a jump from below warnMin straight to above warnMax is still
    // the same excursion.
    if (outside_[slot]) continue;
    outside_[slot] = true;
    if (timeLength == 0)
      timeLength = static_cast<std::size_t>(
          putInstant(time.data(), time.data() + time.size(), sample.instant) - time.data());
    raise(n, value, below ? AlarmLimit::Min : AlarmLimit::Max, sample.instant,
          std::string_view(time.data(), timeLength));
  }
}

void AlarmDetector::raise(int channel, double value, AlarmLimit limit,
                          const platform::ClockInstant& instant, std::string_view time) {
  ++raised_;
  const bool min = limit == AlarmLimit::Min;
  if (list_.isOpen()) {
    char* out = line_.data();
    char* const end = line_.data() + line_.size();
    out = putText(out, end, time);
    out = putText(out, end, ",");
    out = putNumber(out, end, channel);
    out = putText(out, end, ",");
    out = putChannelValue(out, end, value);
    out = putText(out, end, min ? ",min\n" : ",max\n");
    list_.append(std::string_view(line_.data(), static_cast<std::size_t>(out - line_.data())));
  }
  if (platform::Host* host = platform::machine().host) {
    // "Alarm Kanal 1: 0.97654 V unter Warnwert min 1 V (10:23:00.00)"
    char* out = text_.data();
    char* const end = text_.data() + text_.size();
    out = putText(out, end, "Alarm Kanal ");
    out = putNumber(out, end, channel);
    out = putText(out, end, ": ");
    out = putValue(out, end, value, 5);
    out = putText(out, end, min ? " V unter Warnwert min " : " V über Warnwert max ");
    out = putValue(out, end, min ? settings.warnMin : settings.warnMax, 5);
    out = putText(out, end, " V (");
    // Skips the ten characters of the date and the one after it, then takes the eleven of
    // HH:MM:SS.cc. A shorter text is shown whole.
    out = putText(out, end, time.size() > 11 ? time.substr(11, 11) : time);  // its time of day
    out = putText(out, end, ")");
    host->alert(std::string_view(text_.data(), static_cast<std::size_t>(out - text_.data())));
  }
  // `time` points into a buffer on checkSample's stack, so an observer that keeps the alarm beyond
  // its call has to copy the text.
  observers_.tell(Alarm{channel, value, limit, time, instant});
}

void installAlarmDetector(AlarmDetector* detector) {
  setSampleSink(SinkSlot::Alarm, detector ? &takeSample : nullptr, detector);
}

}  // namespace app
