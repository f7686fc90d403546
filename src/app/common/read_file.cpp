// Bounded reads of the program's input files.
#include "app/common/read_file.h"
#include "platform/errno_text.h"
#include "platform/write_all.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace app {

namespace {

// Bounded whole-file reads, a buffered temporary file without a name, and a reader that hands out
// lines from a text or a descriptor. Most calls report failure as an errno value, with 0 for
// success. A temporary file is filled with append(), and flush() must write out the rest before
// release() gives the descriptor away, since release() writes nothing. LineFile::adopt() can take
// such a descriptor and rewinds it to the start.
constexpr std::size_t kBlock = 65536;

// How long the open of a FIFO waits for a writer to begin.
constexpr int kFifoWriterWaitMs = 2000;

}  // namespace

int openForReading(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // A FIFO's writer may come a moment after the reader (a program started beside this one):
  // its first bytes, or its end, are waited for a bounded time; none by then reads as empty.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, kFifoWriterWaitMs) < 0 && errno == EINTR) {
    }
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::string notRegularKind(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  if (S_ISFIFO(status.st_mode)) return "eine FIFO";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "ein Gerät";
  if (S_ISSOCK(status.st_mode)) return "ein Socket";
  return {};
}

int readWholeFile(const std::string& path, std::string& text, std::size_t most) {
  const int fd = openForReading(path);
  if (fd < 0) return errno;
  char buffer[kBlock];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (static_cast<std::size_t>(n) > most - text.size()) {
        error = EFBIG;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  ::close(fd);
  return error;
}

std::string fileErrorText(int code) {
  return platform::errnoText(code);
}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // release() leaves -1 in `other`, so its destructor does not close the descriptor taken over
    // here.
    fd_ = other.release();
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

UnnamedFile::~UnnamedFile() {
  if (fd_ >= 0) ::close(fd_);
}

int UnnamedFile::create() {
  const char* folder = std::getenv("TMPDIR");
  const std::string dir = folder && *folder ? folder : "/tmp";
  fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return 0;
  // A file system without unnamed files: a named one, its name removed at once.
  std::string name = dir + "/orvenka-XXXXXX";
  // mkostemp writes the chosen name over the X's in place, so the unlink below hits the right
  // file.
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return errno;
  ::unlink(name.c_str());
  return 0;
}

int UnnamedFile::append(std::string_view bytes) {
  buffer_.append(bytes);
  // 0 may only mean that the bytes are buffered; a write error can surface in a later call.
  return buffer_.size() >= kBlock ? flush() : 0;
}

int UnnamedFile::flush() {
  if (const int error = platform::writeAll(fd_, buffer_.data(), buffer_.size()); error != 0)
    return error;
  buffer_.clear();
  return 0;
}

int UnnamedFile::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

LineFile::~LineFile() {
  if (fd_ >= 0) ::close(fd_);
}

int LineFile::open(const std::string& path) {
  fd_ = openForReading(path);
  return fd_ < 0 ? errno : 0;
}

int LineFile::adopt(int fd) {
  // Owned from here on, even when the rewind fails, so the destructor closes it.
  fd_ = fd;
  return ::lseek(fd_, 0, SEEK_SET) < 0 ? errno : 0;
}

bool LineFile::readsAgain() const {
  struct stat status {};
  return fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
}

// A line from the file is a view into `buffer_` and holds only until the next call. TooLong
// consumes nothing, so calling again meets the same line.
LineFile::Next LineFile::next(std::string_view& line, std::size_t longest) {
  if (fromText_) {
    if (text_.empty()) return Next::End;
    const std::size_t end = text_.find('\n');
    line = text_.substr(0, end);
    if (line.size() > longest) return Next::TooLong;
    text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
    return Next::Line;
  }
  for (std::size_t searched = begin_;;) {
    const std::size_t end = buffer_.find('\n', searched);
    const std::size_t have = (end == std::string::npos ? buffer_.size() : end) - begin_;
    if (have > longest) return Next::TooLong;
    // At the end of the file a last line without a newline still counts: "ab\ncd" gives "ab", then
    // "cd", then End.
    if (end != std::string::npos || (atEnd_ && begin_ < buffer_.size())) {
      line = std::string_view(buffer_).substr(begin_, have);
      begin_ = end == std::string::npos ? buffer_.size() : end + 1;
      return Next::Line;
    }
    if (atEnd_) return Next::End;
    if (fd_ < 0) {
      error_ = EBADF;
      return Next::Failed;
    }
    // The unread rest to the front, then one more block behind it.
    buffer_.erase(0, begin_);
    begin_ = 0;
    // The kept rest holds no newline, so the search resumes at the new bytes.
    searched = buffer_.size();
    const std::size_t size = buffer_.size();
    buffer_.resize(size + kBlock);
    ssize_t n = 0;
    do {
      n = ::read(fd_, buffer_.data() + size, kBlock);
    } while (n < 0 && errno == EINTR);
    buffer_.resize(size + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n < 0) {
      error_ = errno;
      return Next::Failed;
    }
    if (n == 0) atEnd_ = true;
  }
}

}  // namespace app
