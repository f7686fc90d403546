// The recorder's index of the recording it writes (run.index beside run.csv), kept by the line
// log's writer thread with the lines it has just written: never the sampling thread's work.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/recording/line_log.h"
#include "app/recording/recording_index.h"

namespace app {

// What the writer of a recording's lines tells its index. A recording whose index beside it
// matches its lines (or that is new) gets each written line in its index, committed after a
// sync of the lines once the commit interval has passed since the last (data first, its header
// last), what a crash leaves out of it being read from the recording by the next reader; one
// whose index does not match is left to the viewer, which makes it anew. A failure of the index
// never touches the recording: the index stops, as it does where its next commit would take the
// space the recording keeps free.
class RecordingIndexer final : public LineObserver {
 public:
  // Half a minute: a commit reads 15 pieces of the recording and puts some 8 of the index (some
  // 15 µs), 5 ns a line of unit "s"; a crash leaves some 3,000 lines (550 KB) to the next reader.
  static constexpr std::chrono::milliseconds kCommitInterval{30000};
  explicit RecordingIndexer(std::chrono::milliseconds commitInterval = kCommitInterval)
      : interval_(commitInterval) {}
  RecordingIndexer(const RecordingIndexer&) = delete;
  RecordingIndexer& operator=(const RecordingIndexer&) = delete;
  ~RecordingIndexer() override { closed(); }

  void opened(const std::string& path, std::uint64_t keepFreeBytes) override;
  void written(std::string_view lines, std::uint64_t at, LineRecords& records) override;
  void synced() override;
  void closed() override;

  // Whether the index is being written (for tests).
  bool isWriting() const { return on_; }
  // Puts what was written so far and the header (synced() does so at the commit interval).
  void commit();

 private:
  // Adds the lines (whole ones) that begin at byte `at` of those handed over, each from its
  // record in `records` where it has one, else read.
  void add(std::string_view lines, std::uint64_t at, LineRecords* records);

  bool on_ = false;
  int recording_ = -1;  // the recording, read for the fingerprint
  int index_ = -1;      // the index, locked while written
  std::uint64_t covered_ = 0;
  std::uint64_t keepFree_ = 0;  // the space the recording keeps free, which the index keeps too
  IndexWriter writer_;
  // The hash of the recording's first 4 KiB once it has them (0 before), and room for the last
  // 4 KiB covered, read back at a commit.
  std::uint64_t firstHash_ = 0;
  std::array<char, 4096> tail_{};
  std::chrono::steady_clock::time_point committed_{};
  std::chrono::milliseconds interval_;  // from one commit to the next
};

}  // namespace app
