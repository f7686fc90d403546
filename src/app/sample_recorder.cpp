// The sample recorder: forms each sample's CSV line from the system's records and appends it.
#include "app/sample_recorder.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>

#include "app/observers.h"
#include "app/report_error.h"
#include "core/main_loop.h"
#include "platform/cp437.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"

using platform::ClockTime;

namespace app {

namespace {

SampleRecorder* installed = nullptr;

void observeSample(void* recorder) {
  static_cast<SampleRecorder*>(recorder)->recordSample();
}

// Appends `value` with at least `width` digits (leading zeros).
char* putNumber(char* out, char* end, long value, int width = 0) {
  char digits[24];
  const auto [last, ec] = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
  (void)ec;
  const int count = static_cast<int>(last - digits);
  if (value < 0 && out < end) *out++ = '-';
  for (int i = count; i < width && out < end; ++i)
    *out++ = '0';
  for (const char* d = digits; d < last && out < end; ++d)
    *out++ = *d;
  return out;
}

char* putChar(char* out, char* end, char c) {
  if (out < end) *out++ = c;
  return out;
}

}  // namespace

char* putSampleTime(char* out, char* end) {
  platform::Host* host = platform::machine().host;
  // The time of the sample is the one the screens show with it; both displays read the clock
  // into currentTime after the scan.
  const ClockTime& t = currentTime;
  const platform::CalendarDate date = host ? host->dateOf(t) : platform::CalendarDate{};
  out = putNumber(out, end, date.year, 4);
  out = putChar(out, end, '-');
  out = putNumber(out, end, date.month, 2);
  out = putChar(out, end, '-');
  out = putNumber(out, end, date.day, 2);
  out = putChar(out, end, 'T');
  out = putNumber(out, end, t.hour, 2);
  out = putChar(out, end, ':');
  out = putNumber(out, end, t.minute, 2);
  out = putChar(out, end, ':');
  out = putNumber(out, end, t.second, 2);
  out = putChar(out, end, '.');
  return putNumber(out, end, t.hundredths, 2);
}

SampleRecorder::SampleRecorder(std::unique_ptr<RecordFile> file) : log_(std::move(file)) {}

SampleRecorder::~SampleRecorder() {
  if (installed == this) installSampleRecorder(nullptr);
  std::string error;
  if (!close(error)) reportError(error);
}

bool SampleRecorder::open(const std::string& path, std::string& error) {
  return log_.open(path, kRecordHeader, "Aufzeichnung", error);
}

void SampleRecorder::recordSample() {
  if (!log_.isOpen() || RunState.empty()) return;
  char* out = line_.data();
  char* const end = line_.data() + line_.size();
  out = putSampleTime(out, end);
  out = putChar(out, end, ',');
  out = putNumber(out, end, passNo);
  out = putChar(out, end, ',');
  // Both displays have raised sampleNo by the time the sample is reported: the readout after
  // showing the number, the plot before showing it less one. The screens' number is one less.
  out = putNumber(out, end, static_cast<long>(sampleNo) - 1);
  const int count = settings.channelCount < kChannels ? settings.channelCount : kChannels;
  for (int n = 1; n <= kChannels; ++n) {
    out = putChar(out, end, ',');
    if (n > count) continue;
    // Shortest is not the point here: 17 significant digits give back every double exactly,
    // and to_chars writes them without the locale's decimal comma.
    const auto [last, ec] =
        std::to_chars(out, end, channelTable[n].value, std::chars_format::general, 17);
    if (ec == std::errc{}) out = last;
  }
  out = putChar(out, end, '\n');
  log_.append(std::string_view(line_.data(), static_cast<std::size_t>(out - line_.data())));
}

bool SampleRecorder::close(std::string& error) {
  return log_.close(error);
}

void installSampleRecorder(SampleRecorder* recorder) {
  if (installed) removeSampleObserver(installed);
  installed = recorder;
  if (recorder) addSampleObserver(&observeSample, recorder);
}

bool startRecording(SampleRecorder& recorder, const std::string& path) {
  std::string error;
  if (!recorder.open(path, error)) {
    reportError(error);
    return false;
  }
  // A file size limit (ulimit -f) would otherwise kill the program at the line that passes it;
  // ignored, the write fails with EFBIG and ends the run like a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  installSampleRecorder(&recorder);
  return true;
}

}  // namespace app
