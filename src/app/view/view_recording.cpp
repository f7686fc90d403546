// Loading a recording for the viewer: the file read in parallel chunks, each line read as the
// recording's format reads it (app/recording/recording_format.h), damaged lines skipped and named.
#include "app/view/view_recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>

#include "app/common/read_file.h"
#include "app/recording/recording_format.h"

namespace app::view {

namespace {

constexpr int kValueColumns = kRecordValueColumns;
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
// Below this a file is read by one thread: starting more costs more than it saves.
constexpr std::uint64_t kParallelFrom = std::uint64_t{8} << 20;
constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The lines of the bytes [begin, end) of a file, read in blocks with pread.
class RangeLines {
 public:
  RangeLines(int fd, std::uint64_t begin, std::uint64_t end) : fd_(fd), pos_(begin), end_(end) {
    buffer_.resize(kReadBlock);
  }
  enum class Next { Line, Unfinished, TooLong, End, Failed };
  // A line without its line end; Unfinished for bytes after the last line end of the range.
  Next next(std::string_view& line) {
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

// A sample's line for the viewer: its time on one axis (UTC where the line gives an offset), the
// offset, and its values; `verdict` says what is wrong with a line that is not one.
struct ParsedLine {
  RecordedLine line;
  std::int64_t time = 0;
  LineVerdict verdict;
};

bool parseLine(std::string_view text, ParsedLine& out) {
  out.verdict = readRecordLine(text, out.line);
  out.time = out.line.sample.utcHundredths;
  return out.verdict.ok();
}

struct Warning {
  std::size_t line = 0;  // from 1 within the chunk
  LineVerdict verdict;   // its field copied into `field`
  std::string field;
};

// What one chunk of the file gave.
struct Chunk {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::vector<std::int64_t> times;
  std::vector<std::uint16_t> values;  // 8 a sample
  std::vector<OffsetChange> offsets;  // sample indexes within the chunk
  bool hasOffset = false;
  int channels = 0;
  std::size_t lines = 0;
  std::size_t skipped = 0;
  std::vector<Warning> warnings;
  std::uint64_t consumed = 0;  // after its last whole line
  int error = 0;
};

void warn(Chunk& c, std::size_t line, const LineVerdict& verdict) {
  ++c.skipped;
  if (c.warnings.size() < kKeptWarnings) {
    Warning& w = c.warnings.emplace_back(Warning{line, verdict, std::string(verdict.field)});
    w.verdict.field = {};
  }
}

// Parses chunk `c`; samples before `before` (and going back within it) are skipped.
void parseChunk(int fd, Chunk& c, std::int64_t before, bool takeUnfinished) {
  c.times.clear();
  c.values.clear();
  c.offsets.clear();
  c.warnings.clear();
  c.lines = c.skipped = 0;
  c.channels = 0;
  c.hasOffset = false;
  // The samples grow as they are read: room taken from a guess at the line length would let
  // the file's first lines (thousands of empty ones) ask for many times what it holds.
  RangeLines lines(fd, c.begin, c.end);
  std::string_view line;
  ParsedLine p;
  std::int64_t last = before;
  int lastOffset = std::numeric_limits<int>::min();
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
    if (!parseLine(line, p)) {
      warn(c, c.lines, p.verdict);
      continue;
    }
    if (p.time < last) {
      warn(c, c.lines, LineVerdict::of(LineFault::TimeBack));
      continue;
    }
    last = p.time;
    const RecordedSample& sample = p.line.sample;
    if (sample.hasOffset) c.hasOffset = true;
    if (sample.offsetMinutes != lastOffset) {
      c.offsets.push_back({c.times.size(), sample.offsetMinutes});
      lastOffset = sample.offsetMinutes;
    }
    c.times.push_back(p.time);
    c.values.insert(c.values.end(), p.line.quarters.begin(), p.line.quarters.end());
    c.channels = std::max(c.channels, p.line.channels);
  }
}

// Gives every sample of `rec` `channels` values, the new ones values they do not have.
void widen(ViewRecording& rec, int channels) {
  if (channels <= rec.channels) return;
  const auto from = static_cast<std::size_t>(rec.channels);
  const auto to = static_cast<std::size_t>(channels);
  std::vector<std::uint16_t> wider(rec.size() * to, kNoValue);
  for (std::size_t s = 0; s < rec.size(); ++s)
    std::copy_n(rec.values.begin() + static_cast<std::ptrdiff_t>(s * from), from,
                wider.begin() + static_cast<std::ptrdiff_t>(s * to));
  rec.values.swap(wider);
  rec.channels = channels;
}

// Appends chunk `c` to `rec` (whose lines so far number the chunk's first line, and which has
// the chunk's channels).
void appendChunk(ViewRecording& rec, Chunk& c) {
  const std::size_t firstLine = rec.lines;
  for (Warning& w : c.warnings) {
    w.verdict.field = w.field;
    if (rec.warnings.size() < kKeptWarnings)
      rec.warnings.push_back(skippedLineMessage(firstLine + w.line, w.verdict));
  }
  rec.skipped += c.skipped;
  rec.lines += c.lines;
  if (c.times.empty()) return;
  const std::size_t base = rec.times.size();
  for (const OffsetChange& o : c.offsets) {
    if (rec.offsets.empty() || rec.offsets.back().minutes != o.minutes)
      rec.offsets.push_back({base + o.first, o.minutes});
  }
  rec.hasOffset = rec.hasOffset || c.hasOffset;
  const auto stride = static_cast<std::size_t>(rec.channels);
  rec.times.insert(rec.times.end(), c.times.begin(), c.times.end());
  std::vector<std::int64_t>().swap(c.times);
  const std::size_t n = c.values.size() / kValueColumns;
  const std::size_t at = rec.values.size();
  rec.values.resize(at + n * stride);
  for (std::size_t s = 0; s < n; ++s)
    std::copy_n(c.values.begin() + static_cast<std::ptrdiff_t>(s * kValueColumns), stride,
                rec.values.begin() + static_cast<std::ptrdiff_t>(at + s * stride));
  std::vector<std::uint16_t>().swap(c.values);
}

std::string fileError(const std::string& path, int code) {
  return "Aufzeichnung " + path + " lässt sich nicht lesen: " + fileErrorText(code);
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

// Reads the bytes [begin, size) of the open file into `rec`, in `threads` chunks.
bool readLines(int fd, ViewRecording& rec, std::uint64_t begin, std::uint64_t size,
               bool takeUnfinished, unsigned threads, std::string& error) {
  if (size - begin < kParallelFrom) threads = 1;
  std::vector<Chunk> chunks(threads);
  std::uint64_t at = begin;
  for (unsigned k = 0; k < threads; ++k) {
    chunks[k].begin = at;
    const std::uint64_t cut = begin + (size - begin) * (k + 1) / threads;
    at = k + 1 == threads ? size : std::max(at, lineStartFrom(fd, cut, size));
    chunks[k].end = at;
  }
  const std::int64_t last = rec.times.empty() ? kNoTime : rec.times.back();
  {
    std::vector<std::thread> workers;
    for (unsigned k = 1; k < threads; ++k)
      workers.emplace_back([&, k] { parseChunk(fd, chunks[k], kNoTime, takeUnfinished); });
    parseChunk(fd, chunks[0], last, takeUnfinished);
    for (std::thread& t : workers)
      t.join();
  }
  int channels = rec.channels;
  std::size_t total = rec.size();
  for (const Chunk& c : chunks) {
    channels = std::max(channels, c.channels);
    total += c.times.size();
  }
  widen(rec, channels);
  rec.times.reserve(total);
  rec.values.reserve(total * static_cast<std::size_t>(channels));
  for (Chunk& c : chunks) {
    if (c.error != 0) {
      error = fileError(rec.path, c.error);
      return false;
    }
    // A chunk read without the time before it: read again where it begins earlier.
    if (!rec.times.empty() && !c.times.empty() && c.times.front() < rec.times.back())
      parseChunk(fd, c, rec.times.back(), takeUnfinished);
    if (c.error != 0) {
      error = fileError(rec.path, c.error);
      return false;
    }
    appendChunk(rec, c);
    if (c.lines > 0) rec.bytesTaken = c.consumed;
  }
  return true;
}

}  // namespace

int ViewRecording::offsetAt(std::size_t i) const {
  if (offsets.empty()) return 0;
  const auto it =
      std::upper_bound(offsets.begin(), offsets.end(), i,
                       [](std::size_t v, const OffsetChange& o) { return v < o.first; });
  return it == offsets.begin() ? offsets.front().minutes : std::prev(it)->minutes;
}

double voltsOf(std::uint16_t quarters) {
  return (quarters * 0.25) / 1023.0 * 5.0;
}

namespace {

// The pieces of [0, rec.bytesTaken) kept to see them written over: the first and the last
// 4 KiB and 14 of 256 bytes spread between.
constexpr std::size_t kEndPiece = 4096;
constexpr std::size_t kMiddlePiece = 256;
constexpr int kMiddlePieces = 14;

bool readPiece(int fd, std::uint64_t at, std::size_t length, std::string& bytes) {
  bytes.resize(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Where the pieces of the first `taken` bytes lie, and how long each is.
std::vector<std::pair<std::uint64_t, std::size_t>> pieceRanges(std::uint64_t taken) {
  std::vector<std::pair<std::uint64_t, std::size_t>> ranges;
  const auto add = [&](std::uint64_t at, std::size_t length) {
    if (at >= taken) return;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, taken - at));
    ranges.emplace_back(at, length);
  };
  add(0, kEndPiece);
  for (int k = 1; k <= kMiddlePieces; ++k)
    add(taken / (kMiddlePieces + 1) * static_cast<std::uint64_t>(k), kMiddlePiece);
  add(taken > kEndPiece ? taken - kEndPiece : 0, kEndPiece);
  return ranges;
}

void keepReadPieces(int fd, ViewRecording& rec) {
  rec.readPieces.clear();
  for (const auto& [at, length] : pieceRanges(rec.bytesTaken)) {
    std::string bytes;
    if (readPiece(fd, at, length, bytes)) rec.readPieces.emplace_back(at, std::move(bytes));
  }
}

// Whether the part of the file read so far reads as it did.
bool readPiecesHold(int fd, const ViewRecording& rec) {
  std::string bytes;
  for (const auto& [at, kept] : rec.readPieces) {
    if (!readPiece(fd, at, kept.size(), bytes) || bytes != kept) return false;
  }
  return true;
}

}  // namespace

bool loadRecording(const std::string& path, ViewRecording& out, std::string& error,
                   bool takeUnfinished, unsigned threads) {
  out = ViewRecording{};
  out.path = path;
  Fd f;
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) {
    error = fileError(path, errno);
    return false;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = fileError(path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return false;
  }
  out.fileIdentity = static_cast<std::uint64_t>(st.st_ino);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The header first: without it the file is no recording.
  RangeLines first(f.fd, 0, size);
  std::string_view line;
  const RangeLines::Next next = first.next(line);
  if (next == RangeLines::Next::Failed) {
    error = fileError(path, first.error());
    return false;
  }
  if (next == RangeLines::Next::End) {
    error = path + ", " + emptyRecordingMessage();
    return false;
  }
  if (!isRecordHeader(line)) {
    error = path + ", " + noHeaderMessage();
    return false;
  }
  out.lines = 1;
  out.bytesTaken = first.consumed();
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  if (!readLines(f.fd, out, out.bytesTaken, size, takeUnfinished, threads, error)) return false;
  if (out.times.empty()) {
    error = path + ", " + noSampleMessage(2);
    return false;
  }
  keepReadPieces(f.fd, out);
  return true;
}

Growth takeNewLines(ViewRecording& rec, std::string& error) {
  struct stat st {};
  if (::stat(rec.path.c_str(), &st) != 0) return Growth::None;  // moved away: keep what we have
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto readAgain = [&] {
    ViewRecording fresh;
    if (!loadRecording(rec.path, fresh, error, false)) return Growth::Failed;
    rec = std::move(fresh);
    return Growth::Replaced;
  };
  if (static_cast<std::uint64_t>(st.st_ino) != rec.fileIdentity || !S_ISREG(st.st_mode) ||
      size < rec.bytesTaken)
    return readAgain();
  Fd f;
  // Never waits in the open: what replaced the file may be a FIFO.
  f.fd = ::open(rec.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) return Growth::None;
  if (!readPiecesHold(f.fd, rec)) return readAgain();
  if (size == rec.bytesTaken) return Growth::None;
  const std::size_t before = rec.size();
  if (!readLines(f.fd, rec, rec.bytesTaken, size, false, 1, error)) return Growth::Failed;
  keepReadPieces(f.fd, rec);
  return rec.size() != before ? Growth::Appended : Growth::None;
}

}  // namespace app::view
