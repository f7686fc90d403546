// The index built from a recording's lines: pieces read by worker threads into slots, added in
// their order by the caller's thread while the workers read the pieces after them.
#include "app/recording/recording_index_build.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "app/common/read_file.h"
#include "app/recording/recording_format.h"

namespace app {

namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 20;
constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

}  // namespace

RangeLines::RangeLines(int fd, std::uint64_t begin, std::uint64_t end)
    : fd_(fd), pos_(begin), end_(end) {
  buffer_.resize(kReadBlock);
}

void RangeLines::restart(std::uint64_t begin, std::uint64_t end) {
  pos_ = begin;
  end_ = end;
  begin_ = end_in_ = 0;
  error_ = 0;
}

RangeLines::Next RangeLines::next(std::string_view& line) {
  bool skipping = false;  // inside a line longer than the buffer
  for (;;) {
    const char* from = buffer_.data() + begin_;
    const void* nl = std::memchr(from, '\n', end_in_ - begin_);
    if (nl) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data());
      line = std::string_view(from, at - begin_);
      begin_ = at + 1;
      if (skipping) return Next::TooLong;
      return line.size() > kLongestRecordingLine ? Next::TooLong : Next::Line;
    }
    if (pos_ >= end_) {
      if (begin_ == end_in_) return skipping ? Next::TooLong : Next::End;
      line = std::string_view(from, end_in_ - begin_);
      begin_ = end_in_;
      return skipping || line.size() > kLongestRecordingLine ? Next::TooLong : Next::Unfinished;
    }
    if (begin_ > 0) {
      std::memmove(buffer_.data(), from, end_in_ - begin_);
      end_in_ -= begin_;
      begin_ = 0;
    }
    if (end_in_ == buffer_.size()) {
      skipping = true;
      end_in_ = 0;
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - end_in_, end_ - pos_));
    const ssize_t n = ::pread(fd_, buffer_.data() + end_in_, want, static_cast<off_t>(pos_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return Next::Failed;
    }
    pos_ += static_cast<std::uint64_t>(n);
    end_in_ += static_cast<std::size_t>(n);
  }
}

namespace {

struct Warning {
  std::size_t line = 0;  // from 1 within the chunk
  LineVerdict verdict;   // its field copied into `field`
  std::string field;
};

// What one piece of the file gave. Its vectors keep their room from piece to piece.
struct Chunk {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::vector<RecordedSample> samples;
  std::vector<std::uint16_t> values;  // 8 a sample
  int channels = 0;
  std::size_t lines = 0;
  std::size_t skipped = 0;
  std::vector<Warning> warnings;
  // The samples whose time goes back from the one before in the chunk, with their lines (from
  // 1 within the chunk), and the line of its first sample.
  std::vector<std::pair<std::size_t, std::size_t>> backs;
  std::size_t firstSampleLine = 0;
  std::uint64_t consumed = 0;  // after its last whole line
  int error = 0;
};

void warn(Chunk& c, std::size_t line, const LineVerdict& verdict) {
  ++c.skipped;
  if (c.warnings.size() < index_layout::kWarnings) {
    Warning& w = c.warnings.emplace_back(Warning{line, verdict, std::string(verdict.field)});
    w.verdict.field = {};
  }
}

// Reads chunk `c` with `lines`; the samples whose time goes back within it are noted in
// `backs`.
void parseChunk(RangeLines& lines, Chunk& c, bool takeUnfinished) {
  c.samples.clear();
  c.values.clear();
  c.warnings.clear();
  c.backs.clear();
  c.lines = c.skipped = 0;
  c.channels = 0;
  c.error = 0;
  // The samples grow as they are read: room taken from a guess at the line length would let
  // the file's first lines (thousands of empty ones) ask for many times what it holds.
  lines.restart(c.begin, c.end);
  std::string_view line;
  RecordedLine p;
  std::int64_t last = kNoTime;
  c.consumed = c.begin;
  for (;;) {
    const RangeLines::Next next = lines.next(line);
    if (next == RangeLines::Next::End) break;
    if (next == RangeLines::Next::Failed) {
      c.error = lines.error();
      return;
    }
    if (next == RangeLines::Next::Unfinished && !takeUnfinished) break;
    ++c.lines;
    c.consumed = lines.consumed();
    if (next == RangeLines::Next::TooLong) {
      warn(c, c.lines, LineVerdict::of(LineFault::TooLong));
      continue;
    }
    const LineVerdict verdict = readRecordLine(line, p);
    if (!verdict.ok()) {
      warn(c, c.lines, verdict);
      continue;
    }
    if (c.samples.empty()) c.firstSampleLine = c.lines;
    if (last != kNoTime && p.sample.utcHundredths < last)
      c.backs.emplace_back(c.samples.size(), c.lines);
    last = p.sample.utcHundredths;
    c.samples.push_back(p.sample);
    c.values.insert(c.values.end(), p.quarters.begin(), p.quarters.end());
    c.channels = std::max(c.channels, p.channels);
  }
}

// Appends chunk `c` to the index of `w` (whose lines so far number the chunk's first line). The
// warnings go in the order of their lines, the damaged lines' and the segments' mixed.
bool appendChunk(IndexWriter& w, const Chunk& c) {
  IndexCounts& counts = w.counts();
  const std::size_t firstLine = counts.lines;
  std::size_t told = 0;  // of the chunk's warnings
  const auto tellUpTo = [&](std::size_t line) {
    for (; told < c.warnings.size() && c.warnings[told].line < line; ++told) {
      const Warning& x = c.warnings[told];
      LineVerdict verdict = x.verdict;
      verdict.field = x.field;
      if (counts.warnings.size() < index_layout::kWarnings)
        counts.warnings.push_back(skippedLineMessage(firstLine + x.line, verdict));
    }
  };
  counts.skipped += c.skipped;
  counts.lines += c.lines;
  std::size_t back = 0;
  for (std::size_t s = 0; s < c.samples.size(); ++s) {
    // A time that goes back starts a segment, said with its line; without room for one more
    // the sample is skipped as before.
    if (w.goesBack(c.samples[s].utcHundredths)) {
      while (back < c.backs.size() && c.backs[back].first < s)
        ++back;
      const std::size_t inChunk = back < c.backs.size() && c.backs[back].first == s
                                      ? c.backs[back].second
                                      : c.firstSampleLine;
      tellUpTo(inChunk);
      const std::size_t line = firstLine + inChunk;
      if (!w.segmentRoom()) {
        ++counts.skipped;
        if (counts.warnings.size() < index_layout::kWarnings)
          counts.warnings.push_back(skippedLineMessage(line, LineVerdict::of(LineFault::TimeBack)));
        continue;
      }
      if (counts.warnings.size() < index_layout::kWarnings)
        counts.warnings.push_back(newSegmentMessage(line));
    }
    if (!w.add(c.samples[s].utcHundredths, c.samples[s], c.values.data() + s * kRecordValueColumns,
               c.channels))
      return false;
  }
  tellUpTo(c.lines + 1);
  return true;
}

// The first line end at or after `from` (the start of the next line), or `size`.
std::uint64_t lineStartFrom(int fd, std::uint64_t from, std::uint64_t size) {
  char block[4096];
  for (std::uint64_t pos = from; pos < size;) {
    const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(pos));
    if (n <= 0) return size;
    if (const void* nl = std::memchr(block, '\n', static_cast<std::size_t>(n)))
      return pos + static_cast<std::uint64_t>(static_cast<const char*>(nl) - block) + 1;
    pos += static_cast<std::uint64_t>(n);
  }
  return size;
}

std::string fileError(const std::string& path, int code) {
  return "Aufzeichnung " + path + " lässt sich nicht lesen: " + fileErrorText(code);
}

// The pieces of [begin, size): piece k from the first line start at or after begin + k pieces'
// bytes (the first from `begin`, the last to `size`). Every thread finds the same bounds.
struct Pieces {
  int fd;
  std::uint64_t begin;
  std::uint64_t size;
  std::uint64_t bytes;  // a piece's
  std::uint64_t count;

  std::uint64_t startOf(std::uint64_t k) const {
    if (k == 0) return begin;
    if (k >= count) return size;
    return lineStartFrom(fd, begin + k * bytes, size);
  }
};

// Hands the pieces to the workers and the read ones, in order, to the caller's thread: piece k
// goes into slot k % slots once the piece slots before it has been added.
class PieceQueue {
 public:
  PieceQueue(std::uint64_t pieces, std::size_t slots) : pieces_(pieces), ready_(slots, 0) {}

  // A worker's next piece and its slot, once the slot is free; false when there is none left
  // or the reading stops.
  bool claim(std::uint64_t& piece) {
    std::unique_lock lock(mutex_);
    if (stop_ || next_ >= pieces_) return false;
    piece = next_++;
    freed_.wait(lock, [&] { return stop_ || piece < added_ + ready_.size(); });
    return !stop_;
  }
  void parsed(std::uint64_t piece) {
    {
      std::lock_guard lock(mutex_);
      ready_[piece % ready_.size()] = piece + 1;
    }
    parsed_.notify_all();
  }
  // On the caller's thread: waits for piece `piece` (the one after the last added).
  void waitFor(std::uint64_t piece) {
    std::unique_lock lock(mutex_);
    parsed_.wait(lock, [&] { return ready_[piece % ready_.size()] == piece + 1; });
  }
  void added(std::uint64_t piece) {
    {
      std::lock_guard lock(mutex_);
      added_ = piece + 1;
    }
    freed_.notify_all();
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    freed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::condition_variable parsed_;
  const std::uint64_t pieces_;
  std::vector<std::uint64_t> ready_;  // the piece each slot holds read, plus 1 (0: none)
  std::uint64_t next_ = 0;            // the next piece to claim
  std::uint64_t added_ = 0;           // pieces added
  bool stop_ = false;
};

}  // namespace

bool addLinesOfFile(int fd, IndexWriter& w, std::uint64_t begin, std::uint64_t size,
                    bool takeUnfinished, unsigned threads, const std::string& path,
                    const std::function<void(double)>& progress, std::uint64_t& taken,
                    std::string& error, std::uint64_t pieceBytes, const std::atomic<bool>* stop) {
  if (begin >= size) return true;
  if (size - begin < kParallelLinesFrom) threads = 1;
  pieceBytes = std::max<std::uint64_t>(pieceBytes, 1);
  const Pieces pieces{fd, begin, size, pieceBytes, (size - begin + pieceBytes - 1) / pieceBytes};
  // Adds the piece read into `c`; false (with `error`) to stop.
  const auto add = [&](const Chunk& c) {
    if (stop && stop->load(std::memory_order_relaxed)) {
      error = kLinesStopped;
      return false;
    }
    if (c.error != 0) {
      error = fileError(path, c.error);
      return false;
    }
    if (!appendChunk(w, c)) {
      error = path + ": zu viele Messungen für den Index";
      return false;
    }
    if (c.lines > 0) taken = c.consumed;
    if (progress) progress(static_cast<double>(c.end - begin) / static_cast<double>(size - begin));
    return true;
  };
  if (threads <= 1) {
    RangeLines lines(fd, begin, size);
    Chunk c;
    for (std::uint64_t k = 0; k < pieces.count; ++k) {
      c.begin = k == 0 ? begin : c.end;
      c.end = pieces.startOf(k + 1);
      parseChunk(lines, c, takeUnfinished && c.end == size);
      if (!add(c)) return false;
    }
    return true;
  }
  // Two slots a worker: one read while the one before waits to be added.
  std::vector<Chunk> slots(std::size_t{2} * threads);
  PieceQueue queue(pieces.count, slots.size());
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      RangeLines lines(fd, begin, size);
      std::uint64_t k = 0;
      while (queue.claim(k)) {
        Chunk& c = slots[k % slots.size()];
        c.begin = pieces.startOf(k);
        c.end = std::max(c.begin, pieces.startOf(k + 1));
        parseChunk(lines, c, takeUnfinished && c.end == size);
        queue.parsed(k);
      }
    });
  }
  bool ok = true;
  for (std::uint64_t k = 0; ok && k < pieces.count; ++k) {
    queue.waitFor(k);
    ok = add(slots[k % slots.size()]);
    queue.added(k);
  }
  queue.stop();
  for (std::thread& t : workers)
    t.join();
  return ok;
}

}  // namespace app
