// The sample recorder: forms each sample's CSV line from the system's records and appends it.
#include "app/recording/sample_recorder.h"

#include <csignal>

#include <filesystem>

#include "app/common/report_error.h"
#include "app/common/sample_text.h"
#include "app/recording/record_names.h"
#include "app/recording/recording_sidecar.h"

namespace app {

namespace {

void takeSample(void* recorder, const Sample& sample) {
  static_cast<SampleRecorder*>(recorder)->recordSample(sample);
}

}  // namespace

SampleRecorder::SampleRecorder(std::unique_ptr<RecordFile> file, LineLogTiming timing)
    : log_(std::move(file), timing) {
  // The index beside the recording, kept by the writer thread with the lines it writes.
  log_.setObserver(&indexer_);
}

SampleRecorder::~SampleRecorder() {
  clearSampleSink(SinkSlot::Recorder, this);
  std::string error;
  if (!close(error)) reportError(error);
}

bool SampleRecorder::open(const std::string& path, std::string& error) {
  prepareChannelValueTexts();
  return log_.open(path, kRecordHeader, "Aufzeichnung", error);
}

void SampleRecorder::spreadOverFiles(const std::string& pattern, const platform::CalendarDate& date,
                                     std::uint64_t maxBytes) {
  pattern_ = isDayPattern(pattern) ? pattern : std::string();
  fileDate_ = date;
  LineLogFiles files;
  files.maxBytes = maxBytes;
  // The settings the samples were taken with go beside every file (written by the writer
  // thread, never the program's).
  files.moved = [](const std::string& from, const std::string& to) {
    std::error_code ignored;
    const std::string settings = besideRecording(to, ".opt");
    if (!std::filesystem::exists(settings, ignored))
      std::filesystem::copy_file(besideRecording(from, ".opt"), settings, ignored);
  };
  log_.setFiles(std::move(files));
}

void SampleRecorder::recordSample(const Sample& sample) {
  if (!log_.isOpen() || !sample.runOn) return;
  // The first sample of another day goes into that day's file.
  if (!pattern_.empty() && !(sample.instant.date == fileDate_)) {
    const std::size_t n =
        dayFileName(pattern_.c_str(), sample.instant.date, nextName_.data(), nextName_.size());
    if (n > 0 && log_.moveTo(std::string_view(nextName_.data(), n)))
      fileDate_ = sample.instant.date;
  }
  char* const out = putRecordLine(line_.data(), line_.data() + line_.size(), sample);
  // What the line reads as goes with it, so that the index need not read it back.
  const bool known = recordedLineOf(sample, read_);
  log_.append(std::string_view(line_.data(), static_cast<std::size_t>(out - line_.data())),
              known ? &read_ : nullptr);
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
