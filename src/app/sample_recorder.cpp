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

SampleRecorder::SampleRecorder(std::unique_ptr<RecordFile> file) : file_(std::move(file)) {}

SampleRecorder::~SampleRecorder() {
  if (installed == this) installSampleRecorder(nullptr);
  std::string error;
  if (!close(error)) reportError(error);
}

bool SampleRecorder::open(const std::string& path, std::string& error) {
  std::string ignored;
  close(ignored);
  // Runtime errors name the file in the system's code page, as they do for its own files.
  subject_.clear();
  platform::utf8ToCp437(
      path, [&](char code) { subject_.append(code); }, platform::MissingInCp437::Question);
  const RecordFile::Opened opened = file_->open(path);
  const auto fail = [&](int errnoValue) {
    error = "Aufzeichnung in " + path + " nicht möglich: " +
            std::string(platform::dosErrorMeaning(platform::dosErrorFromErrno(errnoValue))) + " (" +
            std::strerror(errnoValue) + ")";
    file_->close();
    return false;
  };
  if (opened.error != 0) return fail(opened.error);
  // A line cut off by a crash gets its end, so the first new line stands on a line of its own.
  const std::string_view start = opened.empty ? kRecordHeader : opened.endsInLine ? "" : "\n";
  if (!start.empty()) {
    const int result = file_->append(start);
    if (result != 0) return fail(result);
  }
  open_ = true;
  return true;
}

void SampleRecorder::recordSample() {
  if (!open_ || RunState.empty()) return;
  platform::Host* host = platform::machine().host;
  // The time of the sample is the one the screens show with it; both displays read the clock
  // into currentTime after the scan.
  const ClockTime& t = currentTime;
  const platform::CalendarDate date = host ? host->dateOf(t) : platform::CalendarDate{};
  char* out = line_.data();
  char* const end = line_.data() + line_.size();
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
  out = putNumber(out, end, t.hundredths, 2);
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
  append(std::string_view(line_.data(), static_cast<std::size_t>(out - line_.data())));
}

void SampleRecorder::append(std::string_view bytes) {
  const int result = file_->append(bytes);
  if (result == 0) return;
  // As the system's own files: a write that the device does not take whole is a full disk.
  open_ = false;
  file_->close();
  runtimeError(platform::dosWriteErrorFromErrno(result), subject_.view());
}

bool SampleRecorder::close(std::string& error) {
  if (!open_) return true;
  open_ = false;
  const int result = file_->close();
  if (result == 0) return true;
  error = "Aufzeichnung: Schließen fehlgeschlagen: " + std::string(std::strerror(result));
  return false;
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
