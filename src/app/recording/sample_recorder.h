// The sample recorder (--record FILE): one CSV line per sample of a run, appended to a file.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/common/sample_sinks.h"
#include "app/common/sample_text.h"
#include "app/recording/line_log.h"
#include "app/recording/record_file.h"
#include "app/recording/recording_format.h"
#include "app/recording/recording_indexer.h"

namespace app {

// Takes every sample (the first sink of app/common/sample_sinks.h) and appends it as a line of the
// recording's format (app/recording/recording_format.h: putRecordLine). The recorder only reads:
// the screens and the system's own files stay exactly as they are without it.
class SampleRecorder {
 public:
  // Records into `file`; the file system's when none is given.
  explicit SampleRecorder(std::unique_ptr<RecordFile> file = std::make_unique<PosixRecordFile>(),
                          LineLogTiming timing = {});
  SampleRecorder(const SampleRecorder&) = delete;
  SampleRecorder& operator=(const SampleRecorder&) = delete;
  ~SampleRecorder();  // stops observing and closes the file

  // Opens `path` (UTF-8) for appending, never truncating, locks it for the run and writes the
  // header when the file is new or empty. Returns false with `error` saying why the file cannot be
  // recorded to.
  bool open(const std::string& path, std::string& error);
  // Before open: a file per day of `pattern`'s date fields (app/recording/record_names.h),
  // the first for `date` (the one open names), the next at the first sample of another date;
  // and at most `maxBytes` a file (0: no limit), the next numbered file started at a whole
  // line. Each new file gets the settings file of the one before beside it.
  void spreadOverFiles(const std::string& pattern, const platform::CalendarDate& date,
                       std::uint64_t maxBytes);
  // Hands the line of `sample` to the file's writer thread (app/recording/line_log.h); nothing
  // while no run is on or no file is open. A failed write ends the program with the runtime error
  // of the file (its DOS code, 101 for a full disk), at the next line or at the end; every line
  // before it stays whole.
  void recordSample(const Sample& sample);
  // Closes the file. Returns false with `error` when the device reports a failure.
  bool close(std::string& error);

  bool isOpen() const { return log_.isOpen(); }
  // The file's writer, for what it has written so far (the service's watchdog).
  LineLog& lineLog() { return log_; }

 private:
  // Before the log: its writer thread tells the index until it ends.
  RecordingIndexer indexer_;
  LineLog log_;
  // The day's files: the pattern, the date of the file written now, the next name formed.
  std::string pattern_;
  platform::CalendarDate fileDate_;
  std::array<char, 4096> nextName_{};
  std::array<char, kRecordLineCapacity> line_{};  // the line being formed, reused per sample
  RecordedLine read_;                             // what it reads as
};

// Puts `recorder` in the recorder's slot of the sinks (in place of the one before); nullptr
// empties it.
void installSampleRecorder(SampleRecorder* recorder);

// Opens `path` for recording and installs `recorder`; on failure prints the reason on standard
// error and returns false (the program then ends with status 2, before the screen is touched).
bool startRecording(SampleRecorder& recorder, const std::string& path);

}  // namespace app
