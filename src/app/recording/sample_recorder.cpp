// The sample recorder: forms each sample's CSV line from the system's records and appends it.
#include "app/recording/sample_recorder.h"

#include <csignal>

#include "app/common/report_error.h"
#include "app/common/sample_text.h"

namespace app {

namespace {

void takeSample(void* recorder, const Sample& sample) {
  static_cast<SampleRecorder*>(recorder)->recordSample(sample);
}

}  // namespace

SampleRecorder::SampleRecorder(std::unique_ptr<RecordFile> file, LineLogTiming timing)
    : log_(std::move(file), timing) {}

SampleRecorder::~SampleRecorder() {
  clearSampleSink(SinkSlot::Recorder, this);
  std::string error;
  if (!close(error)) reportError(error);
}

bool SampleRecorder::open(const std::string& path, std::string& error) {
  prepareChannelValueTexts();
  return log_.open(path, kRecordHeader, "Aufzeichnung", error);
}

void SampleRecorder::recordSample(const Sample& sample) {
  if (!log_.isOpen() || !sample.runOn) return;
  char* const out = putRecordLine(line_.data(), line_.data() + line_.size(), sample);
  log_.append(std::string_view(line_.data(), static_cast<std::size_t>(out - line_.data())));
}

bool SampleRecorder::close(std::string& error) {
  return log_.close(error);
}

void installSampleRecorder(SampleRecorder* recorder) {
  setSampleSink(SinkSlot::Recorder, recorder ? &takeSample : nullptr, recorder);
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
