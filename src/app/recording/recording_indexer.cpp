// The recorder's index: continued where it matches the recording, begun with a new recording,
// each written line read by the recording's own line reader.
#include "app/recording/recording_indexer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/recording/recording_format.h"

namespace app {

namespace {

// The most bytes of lines not in the index that the recorder reads at its start (a crash's
// last second); a recording further ahead is left to the viewer.
constexpr std::uint64_t kMostGap = std::uint64_t{64} << 20;

// The most a commit puts: the pages of a commit interval's lines (some 3,000 of unit "s": their
// values and pages of groups, some 130 KB) and the header.
constexpr std::uint64_t kCommitRoom = std::uint64_t{1} << 20;

bool readAll(int fd, char* bytes, std::size_t size, std::uint64_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(int fd, std::vector<char>& bytes, std::uint64_t at) {
  return readAll(fd, bytes.data(), bytes.size(), at);
}

}  // namespace

void RecordingIndexer::opened(const std::string& path, std::uint64_t keepFreeBytes) {
  closed();
  keepFree_ = keepFreeBytes;
  firstHash_ = 0;
  recording_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (recording_ < 0 || ::fstat(recording_, &st) != 0 || !S_ISREG(st.st_mode)) return closed();
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::string indexPath = indexPathOf(path);
  IndexView existing;
  std::string why;
  IndexFingerprint now;
  if (existing.openFile(indexPath, 0, why) && existing.fingerprint().covered <= size &&
      size - existing.fingerprint().covered <= kMostGap &&
      fingerprintOf(recording_, existing.fingerprint().covered, now) &&
      now == existing.fingerprint()) {
    // Continued, with the lines a crash left out of it first.
    index_ = ::open(indexPath.c_str(), O_RDWR | O_CLOEXEC);
    if (index_ < 0 || ::flock(index_, LOCK_EX | LOCK_NB) != 0 ||
        !writer_.continueFile(index_, existing))
      return closed();
    covered_ = now.covered;
    on_ = true;
    std::vector<char> gap(static_cast<std::size_t>(size - covered_));
    if (!readAll(recording_, gap, covered_)) return closed();
    add(std::string_view(gap.data(), gap.size()), 0, nullptr);
    commit();
    return;
  }
  // A new recording, its header alone: a new index, made whole before it takes the name.
  std::vector<char> start(static_cast<std::size_t>(std::min<std::uint64_t>(size, 4096)));
  if (size != kRecordHeader.size() || !readAll(recording_, start, 0) ||
      std::string_view(start.data(), start.size()) != kRecordHeader)
    return closed();
  const std::string part = indexPath + "." + std::to_string(::getpid()) + ".neu";
  index_ = ::open(part.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (index_ < 0 || ::flock(index_, LOCK_EX | LOCK_NB) != 0 || !writer_.startFile(index_)) {
    if (index_ >= 0) ::unlink(part.c_str());
    return closed();
  }
  writer_.counts().lines = 1;
  covered_ = size;
  IndexFingerprint fp;
  if (!fingerprintOf(recording_, covered_, fp) || writer_.commit(fp) != 0 ||
      ::rename(part.c_str(), indexPath.c_str()) != 0) {
    ::unlink(part.c_str());
    return closed();
  }
  on_ = true;
  committed_ = std::chrono::steady_clock::now();
}

void RecordingIndexer::written(std::string_view lines, std::uint64_t at, LineRecords& records) {
  add(lines, at, &records);
}

void RecordingIndexer::add(std::string_view lines, std::uint64_t at, LineRecords* records) {
  if (!on_) return;
  RecordedLine read;
  std::size_t done = 0;  // the bytes of the lines added
  while (done < lines.size()) {
    const std::string_view rest = lines.substr(done);
    // A line with its record is added from it, its length from it too (no look for its end);
    // any other line is read.
    std::size_t length = 0;
    bool added = false;
    if (records != nullptr && records->take(at, read, length) && length > 0 &&
        length <= rest.size() && rest[length - 1] == '\n') {
      added = writer_.addRead(read);
    } else {
      const std::size_t end = rest.find('\n');
      if (end == std::string_view::npos) break;  // the writer writes whole lines
      length = end + 1;
      added = writer_.addLine(rest.substr(0, end));
    }
    at += length;
    if (!added) {
      on_ = false;  // full: the rest is left to the viewer
      return;
    }
    covered_ += length;
    done += length;
  }
}

void RecordingIndexer::synced() {
  // A crash leaves the lines since the last commit out of the index, which the next recorder or
  // viewer reads from the recording: up to an interval's, since each commit reads and puts some
  // pages.
  if (on_ && std::chrono::steady_clock::now() - committed_ >= interval_) commit();
}

void RecordingIndexer::commit() {
  // A commit puts some pages: never into the room the recording keeps free.
  struct statvfs fs {};
  if (keepFree_ > 0 &&
      (::fstatvfs(index_, &fs) != 0 ||
       static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < keepFree_ + kCommitRoom)) {
    on_ = false;
    return;
  }
  // The last 4 KiB covered, read back (a commit is rare: no copy of the lines is kept for it),
  // and the hash of the first 4 KiB kept once they are whole: the rest is 14 small pieces.
  IndexFingerprint fp;
  const auto tail = static_cast<std::size_t>(std::min<std::uint64_t>(covered_, tail_.size()));
  const bool known =
      readAll(recording_, tail_.data(), tail, covered_ - tail) &&
      fingerprintOf(recording_, covered_, fp, std::string_view(tail_.data(), tail), firstHash_);
  if (!known || writer_.commit(fp) != 0) on_ = false;
  committed_ = std::chrono::steady_clock::now();
}

void RecordingIndexer::closed() {
  if (on_) commit();
  on_ = false;
  if (index_ >= 0) ::close(index_);
  if (recording_ >= 0) ::close(recording_);
  index_ = recording_ = -1;
}

}  // namespace app
