// The recorder's index: continued where it matches the recording, begun with a new recording,
// each written line read by the recording's own line reader.
#include "app/recording/recording_indexer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/recording/recording_format.h"

namespace app {

namespace {

// The most bytes of lines not in the index that the recorder reads at its start (a crash's
// last second); a recording further ahead is left to the viewer.
constexpr std::uint64_t kMostGap = std::uint64_t{64} << 20;

// The most a commit puts: the pages of the lines of a second and the header.
constexpr std::uint64_t kCommitRoom = std::uint64_t{256} << 10;

bool readAll(int fd, std::vector<char>& bytes, std::uint64_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void RecordingIndexer::opened(const std::string& path, std::uint64_t keepFreeBytes) {
  closed();
  keepFree_ = keepFreeBytes;
  tailLength_ = 0;
  tailKnown_ = false;
  interval_ = std::chrono::seconds(1);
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
    std::vector<char> last(static_cast<std::size_t>(std::min<std::uint64_t>(covered_, 4096)));
    if (readAll(recording_, last, covered_ - last.size())) {
      keepTail(std::string_view(last.data(), last.size()));
      tailKnown_ = true;
    }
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
  tailKnown_ = true;
  keepTail(kRecordHeader);
  IndexFingerprint fp;
  if (!fingerprintOf(recording_, covered_, fp) || writer_.commit(fp) != 0 ||
      ::rename(part.c_str(), indexPath.c_str()) != 0) {
    ::unlink(part.c_str());
    return closed();
  }
  on_ = true;
}

void RecordingIndexer::written(std::string_view lines, std::uint64_t at, LineRecords& records) {
  add(lines, at, &records);
}

void RecordingIndexer::add(std::string_view lines, std::uint64_t at, LineRecords* records) {
  if (!on_) return;
  RecordedLine read;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    if (end == std::string_view::npos) break;  // the writer writes whole lines
    const bool added = records != nullptr && records->take(at, read)
                           ? writer_.addRead(read)
                           : writer_.addLine(lines.substr(0, end));
    at += end + 1;
    if (!added) {
      on_ = false;  // full: the rest is left to the viewer
      return;
    }
    covered_ += end + 1;
    keepTail(lines.substr(0, end + 1));
    lines.remove_prefix(end + 1);
  }
}

void RecordingIndexer::keepTail(std::string_view bytes) {
  constexpr std::size_t kKept = 4096;
  if (bytes.size() >= kKept) bytes = bytes.substr(bytes.size() - kKept);
  if (tailLength_ + bytes.size() > tail_.size()) {
    const std::size_t keep = std::min(tailLength_, kKept);
    std::memmove(tail_.data(), tail_.data() + tailLength_ - keep, keep);
    tailLength_ = keep;
  }
  std::memcpy(tail_.data() + tailLength_, bytes.data(), bytes.size());
  tailLength_ += bytes.size();
}

void RecordingIndexer::synced() {
  // A crash leaves the lines since the last commit out of the index, which the next recorder or
  // viewer reads from the recording: a second's at first, then up to ten seconds' (1,000 lines
  // at 100 a second, some 200 KB), since each commit reads and puts some pages.
  if (on_ && std::chrono::steady_clock::now() - committed_ >= interval_) {
    commit();
    interval_ = std::min<std::chrono::milliseconds>(interval_ * 2, kLongestCommitInterval);
  }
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
  IndexFingerprint fp;
  const std::size_t kept =
      static_cast<std::size_t>(std::min<std::uint64_t>({covered_, 4096, tailLength_}));
  const bool known =
      tailKnown_
          ? fingerprintOf(recording_, covered_, fp,
                          std::string_view(tail_.data() + tailLength_ - kept, kept), firstHash_)
          : fingerprintOf(recording_, covered_, fp);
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
