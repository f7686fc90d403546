// A recording's lines read into its index (app/recording/recording_index.h): the file cut into
// pieces at line starts, each piece read by one of several threads as the recording's format
// reads a line (recording_format.h), the pieces added to the index in their order by the caller's
// thread while the threads read the next ones. Damaged lines are skipped and named.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/recording/recording_index.h"

namespace app {

// Below this many bytes a recording's lines are read by the caller's thread alone: starting
// threads costs more than it saves.
inline constexpr std::uint64_t kParallelLinesFrom = std::uint64_t{8} << 20;
// The piece of a file that one thread reads at a time: some 46,000 lines of the recorder. Piece
// k begins at the first line start at or after k pieces' bytes from the first line read.
inline constexpr std::uint64_t kLinesPieceBytes = std::uint64_t{8} << 20;

// The lines of the bytes [begin, end) of a file, read in blocks with pread.
class RangeLines {
 public:
  RangeLines(int fd, std::uint64_t begin, std::uint64_t end);
  // Reads the bytes [begin, end) from the start again (the buffer is kept).
  void restart(std::uint64_t begin, std::uint64_t end);
  enum class Next { Line, Unfinished, TooLong, End, Failed };
  // A line without its line end; Unfinished for bytes after the last line end of the range.
  Next next(std::string_view& line);
  // The file's offset just after the last line returned.
  std::uint64_t consumed() const { return pos_ - (end_in_ - begin_); }
  int error() const { return error_; }

 private:
  int fd_;
  std::uint64_t pos_;
  std::uint64_t end_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_in_ = 0;
  int error_ = 0;
};

// Reads the lines of the bytes [begin, size) of the open recording `fd` into `w` (whose lines
// counted so far number the first of them), with `threads` threads besides the caller's for a
// file of kParallelLinesFrom or more, else on the caller's thread alone. Bytes after the last
// line end are a line only with `takeUnfinished`. `taken` ends after the last line read;
// `progress`, when given, is told the part read (0 to 1) on the caller's thread. False with
// `error` (its first word the file `path`) when the file cannot be read or the index has no
// room for its samples. `pieceBytes` is for tests (many pieces in a small file). A `stop` set
// (by another thread) ends it before the next piece is added, false with `error`
// kLinesStopped.
bool addLinesOfFile(int fd, IndexWriter& w, std::uint64_t begin, std::uint64_t size,
                    bool takeUnfinished, unsigned threads, const std::string& path,
                    const std::function<void(double)>& progress, std::uint64_t& taken,
                    std::string& error, std::uint64_t pieceBytes = kLinesPieceBytes,
                    const std::atomic<bool>* stop = nullptr);
inline constexpr const char* kLinesStopped = "abgebrochen";

}  // namespace app
