// The recording as the viewer holds it: every sample's time and its quarter counts, 2 bytes a
// value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/recording/recording_format.h"

namespace app::view {

// A value a sample does not have (a channel the run did not record).
inline constexpr std::uint16_t kNoValue = kNotRecordedValue;

// Where the recording's times change their UTC offset: from sample `first` on, `minutes`.
struct OffsetChange {
  std::size_t first = 0;
  int minutes = 0;
};

struct ViewRecording {
  std::string path;
  int channels = 0;                   // the most channels a sample has
  std::vector<std::int64_t> times;    // hundredths since 1970 (UTC for times with an offset)
  std::vector<std::uint16_t> values;  // sample i's channel c at i * channels + c
  std::vector<OffsetChange> offsets;  // empty when no time carries an offset
  bool hasOffset = false;             // some time carries an offset
  std::size_t lines = 0;              // lines read, the header too
  std::size_t skipped = 0;            // damaged lines skipped
  std::vector<std::string> warnings;  // the first few skipped lines, "Zeile N: ..."
  std::uint64_t bytesTaken = 0;       // the file's bytes read so far (whole lines)
  std::uint64_t fileIdentity = 0;     // the file's inode, to see it replaced
  // Pieces of the bytes read so far (their start, their end and some between, each with its
  // offset), to see the part already read written over in place: a copy over the file keeps
  // its inode.
  std::vector<std::pair<std::uint64_t, std::string>> readPieces;

  std::size_t size() const { return times.size(); }
  std::uint16_t value(std::size_t sample, int channel) const {
    return values[sample * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
  }
  // The UTC offset of sample `i`'s time in minutes (0 without offsets).
  int offsetAt(std::size_t i) const;
};

// The most warnings kept for messages; the rest are only counted.
inline constexpr std::size_t kKeptWarnings = 10;

// Reads the recording file `path` whole: the header, then every line in parallel chunks. A
// damaged line (columns, time, values) or one whose time goes back is skipped with a warning;
// a missing header, an unreadable file or a file without a sample fails with `error` naming
// the file and the line. `takeUnfinished`: a last line without its line end is taken too
// (else it waits for its end, as while the recorder writes it).
bool loadRecording(const std::string& path, ViewRecording& out, std::string& error,
                   bool takeUnfinished, unsigned threads = 0);

// What a look at the file for new lines found.
enum class Growth { None, Appended, Replaced, Failed };

// Takes the lines appended to the file since the last load or look (a file that shrank, was
// replaced or whose part already read now reads otherwise is read again whole: Replaced).
Growth takeNewLines(ViewRecording& rec, std::string& error);

// The volts of quarter counts, as the scan computes them.
double voltsOf(std::uint16_t quarters);

}  // namespace app::view
