// The recording as the viewer holds it: its index (app/recording/recording_index.h), mapped from
// the file beside the recording or built in memory, and what the reading of its lines said.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/recording/recording_format.h"
#include "app/recording/recording_index.h"

namespace app::view {

// A value a sample does not have (a channel the run did not record).
inline constexpr std::uint16_t kNoValue = kNotRecordedValue;

// The samples' times as a sequence: hundredths since 1970 (UTC for times with an offset).
class SampleTimes {
 public:
  explicit SampleTimes(const IndexView* index = nullptr) : index_(index) {}
  std::int64_t operator[](std::size_t i) const { return index_->time(i); }
  std::int64_t front() const { return index_->time(0); }
  std::int64_t back() const { return index_->time(size() - 1); }
  std::size_t size() const { return index_ ? index_->size() : 0; }
  bool empty() const { return size() == 0; }
  // The first sample at or after `t` (size() when none).
  std::size_t lowerBound(std::int64_t t) const { return index_ ? index_->lowerBound(t) : 0; }

 private:
  const IndexView* index_;
};

struct ViewRecording {
  ViewRecording();
  ViewRecording(ViewRecording&&) noexcept;
  ViewRecording& operator=(ViewRecording&&) noexcept;
  ~ViewRecording();

  std::string path;
  int channels = 0;                   // the most channels a sample has
  std::unique_ptr<IndexView> index;   // the samples
  std::unique_ptr<IndexWriter> more;  // appends to `index` (lines that come while viewed)
  SampleTimes times;                  // index's times
  bool hasOffset = false;             // some time carries an offset
  std::size_t lines = 0;              // lines read, the header too
  std::size_t skipped = 0;            // damaged lines skipped
  std::vector<std::string> warnings;  // the first few skipped lines, "Zeile N: ..."
  std::uint64_t bytesTaken = 0;       // the file's bytes read so far (whole lines)
  std::uint64_t fileIdentity = 0;     // the file's inode, to see it replaced
  std::string indexNote;              // what became of the index file, when it was not used
  // The files of the view in the order of their times (one, or several joined: then the fields
  // above are the last one's, which alone is followed).
  std::vector<std::string> files;
  // Pieces of the bytes read so far (their start, their end and some between, each with its
  // offset), to see the part already read written over in place: a copy over the file keeps
  // its inode.
  std::vector<std::pair<std::uint64_t, std::string>> readPieces;
  bool stream = false;  // read from a pipe, once: not followed

  std::size_t size() const { return times.size(); }
  std::uint16_t value(std::size_t sample, int channel) const {
    return index->values(sample)[channel];
  }
  // The UTC offset of sample `i`'s time in minutes (0 without offsets).
  int offsetAt(std::size_t i) const { return index->changeAt(i).offsetMinutes; }
  // Sample `i`'s time as its line reads (local where it has an offset), off the axis's time by
  // its offset and its segment's shift.
  std::int64_t localAt(std::size_t i) const {
    return times[i] + std::int64_t{offsetAt(i)} * 6000 - index->shiftAt(i);
  }
  // The axis's time less the line's own at sample `i`: what the labels take away.
  std::int64_t labelShiftAt(std::size_t i) const {
    return index->shiftAt(i) - std::int64_t{offsetAt(i)} * 6000;
  }
};

// The most warnings kept for messages; the rest are only counted.
inline constexpr std::size_t kKeptWarnings = index_layout::kWarnings;

// How a recording is loaded.
struct LoadOptions {
  // A last line without its line end is taken too (else it waits for its end, as while the
  // recorder writes it).
  bool takeUnfinished = false;
  unsigned threads = 0;  // the reading's threads, 0: as many as pay
  // Use the index beside the recording, build it when it is missing or does not match, and keep
  // it; false: read every line into memory and leave the file beside it alone.
  bool keepIndex = true;
  // Called now and then while an index is built, with the recording file and the part of it
  // read (0 ... 1).
  std::function<void(const std::string& path, double part)> progress;
  // When set (by another thread), the loading ends soon after: it fails with the error
  // "abgebrochen", and no index it was building is left behind.
  const std::atomic<bool>* stop = nullptr;
};

// How long a loading runs before its progress is shown: a second (tests set
// ORVENKA_PROGRESS_AFTER_MS to show it at once).
std::chrono::milliseconds progressAfter();
// What the progress of the index of `path` reads as: "Index für run.csv:  37 %".
std::string progressText(const std::string& path, double part);
// A progress line on standard error while an index is built, when that is a terminal and the
// loading takes more than progressAfter() ("orvenka: Index für run.csv:  37 %", ended by its
// line end at 100 %).
std::function<void(const std::string& path, double part)> progressOnTerminal();

// Reads the recording file `path`: the header, then its index when one matches the file, the
// lines the index does not hold in parallel chunks. A damaged line (columns, time, values) is
// skipped with a warning; one whose time goes back starts a segment (with a warning saying
// where), whose samples stand on the axis after those before it; a missing header, an unreadable
// file or a file without a sample fails with `error` naming the file and the line.
bool loadRecording(const std::string& path, ViewRecording& out, std::string& error,
                   const LoadOptions& options);
bool loadRecording(const std::string& path, ViewRecording& out, std::string& error,
                   bool takeUnfinished, unsigned threads = 0);

// The recording files that `names` stand for, in their order: a name with * ? or [ is a pattern
// the program expands (sorted, as the shell does); false with `error` for a pattern without a
// file.
bool expandRecordingNames(const std::vector<std::string>& names, std::vector<std::string>& files,
                          std::string& error);

// Reads the recording files `files` (each as loadRecording does) as one timeline, in the order
// of their first times; `each` is called with each file's recording as it was read (its
// warnings and index note). Files whose times overlap are refused with `error` naming both.
bool loadRecordings(const std::vector<std::string>& files, ViewRecording& out, std::string& error,
                    const LoadOptions& options,
                    const std::function<void(const ViewRecording&)>& each = {});

// A recording of no file in memory, for samples added one by one (tests and benchmarks).
void startInMemory(ViewRecording& rec, std::size_t blocks);
// Adds a sample of `channels` values at time `t` to `rec`; commitSamples makes them seen.
bool addSample(ViewRecording& rec, std::int64_t t, const std::uint16_t* quarters, int channels);
void commitSamples(ViewRecording& rec);

// What a look at the file for new lines found.
enum class Growth { None, Appended, Replaced, Failed };

// Takes the lines appended to the file since the last load or look (a file that shrank, was
// replaced or whose part already read now reads otherwise is read again whole: Replaced).
Growth takeNewLines(ViewRecording& rec, std::string& error);

// The volts of quarter counts, as the scan computes them.
double voltsOf(std::uint16_t quarters);

}  // namespace app::view
