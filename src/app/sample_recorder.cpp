// The sample recorder: forms each sample's CSV line from the system's records and appends it.
#include "app/sample_recorder.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/observers.h"
#include "app/report_error.h"
#include "app/sample_text.h"
#include "core/main_loop.h"
#include "platform/cp437.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/run_state.h"
#include "records/settings.h"

namespace app {

namespace {

SampleRecorder* installed = nullptr;

void observeSample(void* recorder) {
  static_cast<SampleRecorder*>(recorder)->recordSample();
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
  char* out = line_.data();
  char* const end = line_.data() + line_.size();
  out = putSampleTime(out, end, sampleDate(), currentTime);
  out = putChar(out, end, ',');
  out = putNumber(out, end, passNo);
  out = putChar(out, end, ',');
  out = putNumber(out, end, shownSampleNumber());
  const int count = sampleChannelCount();
  for (int n = 1; n <= kChannels; ++n) {
    out = putChar(out, end, ',');
    if (n <= count) out = putChannelValue(out, end, channelTable[n].value);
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
