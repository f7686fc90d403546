// The sample recorder: forms each sample's CSV line from the system's records and appends it.
#include "app/sample_recorder.h"

#include <csignal>

#include "app/observers.h"
#include "app/report_error.h"
#include "app/sample_text.h"
#include "core/main_loop.h"
#include "platform/machine.h"
#include "records/settings.h"

namespace app {

namespace {

SampleRecorder* installed = nullptr;

void observeSample(void* recorder) {
  static_cast<SampleRecorder*>(recorder)->recordSample();
}

}  // namespace

SampleRecorder::SampleRecorder(std::unique_ptr<RecordFile> file) : log_(std::move(file)) {}

SampleRecorder::~SampleRecorder() {
  if (installed == this) installSampleRecorder(nullptr);
  std::string error;
  if (!close(error)) reportError(error);
}

bool SampleRecorder::open(const std::string& path, std::string& error) {
  prepareChannelValueTexts();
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
  out = putNumber(out, end, shownSampleNumber());
  const int count = sampleChannelCount();
  for (int n = 1; n <= kChannels; ++n) {
    out = putChar(out, end, ',');
    if (n <= count) out = putChannelValue(out, end, channelTable[n].value);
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
