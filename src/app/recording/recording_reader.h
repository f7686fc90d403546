// Reading a recording of --record back: every line checked in order (recording_format.h reads
// each), the conversions and the times.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/read_file.h"
#include "app/common/sample_text.h"
#include "app/recording/recording_format.h"
#include "hosts/ports/replay_converter.h"
#include "platform/clock_time.h"

namespace app {

// Checks one line after another of a recording, keeping nothing but the sample before: no
// header, too many columns, a time, number or value that does not read, a value
// outside 0 ... 5.0049 V or off the converter's grid, a channel after an empty one, a sample
// number that does not go on by one (the first may be any: an excerpt begins within a run), a time
// that goes back within a pass (the samples from one Nr 0 to the next), or a line longer than
// kLongestRecordingLine.
class RecordingLineChecker {
 public:
  // Checks line `lineNo() + 1` (without its line end; a CR before it is dropped). Returns false
  // with `error` ("Zeile N: ..."); true with `isSample` and, for a sample, `out`. A line cut
  // short (too few columns, or its eighth value cut inside: what a crash leaves in the line
  // being written) is skipped: true, not a sample, skipped() and `error` saying so.
  bool take(std::string_view line, RecordedLine& out, bool& isSample, std::string& error);
  // The line last taken was skipped as cut short.
  bool skipped() const { return skipped_; }
  // The sample last taken goes back in time within its pass (the clock was set back): it starts
  // a new segment of the pass, taken as a sample, and `error` says where.
  bool newSegment() const { return newSegment_; }
  // After the last line: false for a file without any.
  bool finish(std::string& error);
  std::size_t lineNo() const { return lineNo_; }

 private:
  bool fail(const LineVerdict& verdict, std::string& error) const {
    error = damagedLineMessage(lineNo_, verdict);
    return false;
  }

  std::size_t lineNo_ = 0;
  bool haveSample_ = false;
  bool skipped_ = false;
  bool newSegment_ = false;
  RecordedSample before_;
};

// A recording kept whole in memory (for small ones; a file is read as it goes, see below).
struct Recording {
  std::vector<RecordedSample> samples;
  // The lines skipped as cut short and those that start a new segment, as the checker says.
  std::vector<std::string> skipped;
  hosts::RecordedConversions conversions;  // the same samples' quarter counts
};

// Reads the recording `text` (the bytes of a file of --record), every line checked by a
// RecordingLineChecker. Returns false with `error` saying the line number and what is wrong.
bool readRecording(std::string_view text, Recording& out, std::string& error);

// What a first pass over a recording file finds, keeping nothing of its samples.
struct RecordingOutline {
  std::size_t samples = 0;
  std::size_t lastRunStart = 0;    // as lastRunStart() gives it
  RecordedSample lastRunFirst;     // the sample there
  bool lastRunContinuous = false;  // the last run has later passes (Dg 0)
  // The lines skipped as cut short and those that start a new segment ("FILE, Zeile N: ..."),
  // for standard error.
  std::vector<std::string> skipped;
  // The lines of a recording that reads only once (a pipe), kept for the replay in a file
  // without a name (bounded by the disk, not the memory); not open for a file, which the replay
  // reads again.
  UnnamedFile kept;
};

// Checks every line of the recording file `path` (as readRecording does) and outlines it;
// `error` then begins with the file's name.
bool outlineRecordingFile(const std::string& path, RecordingOutline& out, std::string& error);

// A recording file read sample by sample as it is asked for, each line checked again on the way
// (the file may have changed since its outline), holding only the last few samples: memory
// stays the same for a recording of any length.
class RecordingStream final : public hosts::RecordedSamples {
 public:
  // Opens `path`, or takes over and reads the lines its outline kept; its sample `first` (from
  // 0) is then index 0, and the samples end with the outline's last.
  bool open(const std::string& path, RecordingOutline& outline, std::size_t first,
            std::string& error);
  // The sample at `index`, nullptr past the last one, after a line that does not read (error())
  // or for an index before the few kept. Indexes are asked in order.
  const RecordedSample* sampleAt(std::size_t index);
  hosts::SampleConversions conversionsOf(std::size_t index) override;
  // Why the samples ended early, or empty.
  const std::string& error() const { return error_; }

 private:
  bool readOne();
  const RecordedLine* lineAt(std::size_t index);

  std::string path_;
  std::size_t first_ = 0;
  LineFile file_;
  RecordingLineChecker checker_;
  std::size_t read_ = 0;                // samples read from the file
  std::size_t outlined_ = 0;            // samples the outline found
  std::array<RecordedLine, 4> window_;  // index i at i % 4
  std::size_t base_ = 0;                // the oldest index kept
  std::size_t count_ = 0;               // indexes kept
  bool ended_ = false;
  std::string error_;
};

// The first sample of the recording's last run: the last line with Nr 0 that a start gave
// (Dg other than 0, negative after the counter wrapped; the passes of a continuous run after
// the first have Dg 0), else the first.
std::size_t lastRunStart(const Recording& recording);

// The time of day and the date of a recorded sample.
platform::ClockTime timeOfDayOf(const RecordedSample& sample);
platform::CalendarDate dateOf(const RecordedSample& sample);

}  // namespace app
