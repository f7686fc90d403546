// Appending lines to a file of the file system, locked for the run, synced when asked.
#include "app/recording/record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "app/common/report_error.h"
#include "platform/write_all.h"

namespace app {

namespace {

// A new file's name is only safe from a power cut once its folder is on the disk as well.
void syncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

RecordFile::Opened PosixRecordFile::open(const std::string& path) {
  close();
  Opened result;
  // Without O_NONBLOCK, opening a FIFO that no one reads would wait without a word; with it,
  // the open says so (ENXIO), and the program says that it waits before it does.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  struct stat named {};
  if (fd_ < 0 && errno == ENXIO && ::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) {
    reportError("Aufzeichnung in " + path + ": warte auf einen Leser der FIFO (Strg-C bricht ab)");
    do {
      fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
  }
  if (fd_ < 0) {
    result.error = errno;
    return result;
  }
  // Two programs recording into one file would mix their lines: the second is refused. The
  // lock goes with the descriptor, also when the program is killed. A file system without
  // locks (ENOLCK, EINVAL) records unlocked.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
    result.error = EWOULDBLOCK;
    close();
    return result;
  }
  // Every write waits for the device again, as it always did.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    result.error = errno;
    close();
    return result;
  }
  result.device = info.st_dev;
  result.inode = info.st_ino;
  pipe_ = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
  regular_ = S_ISREG(info.st_mode);
  if (!S_ISREG(info.st_mode)) return result;  // a device or a pipe: nothing to append after
  result.empty = info.st_size == 0;
  if (result.empty) {
    syncFolderOf(path);
    return result;
  }
  // A line cut off by an earlier crash: its last byte is no line end. The file is opened for
  // writing only, so it is read through a second descriptor; a file that cannot be read is
  // taken as whole.
  const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (reader >= 0) {
    char last = '\n';
    if (::pread(reader, &last, 1, info.st_size - 1) == 1) result.endsInLine = last == '\n';
    ::close(reader);
  }
  return result;
}

int PosixRecordFile::append(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  appended_.store(0);
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    std::size_t piece = bytes.size() - done;
    if (pipe_ && piece > PIPE_BUF) {
      // Whole lines up to PIPE_BUF bytes; a longer line goes alone.
      const std::string_view ahead = bytes.substr(done, PIPE_BUF);
      const std::size_t end = ahead.rfind('\n');
      if (end != std::string_view::npos) {
        piece = end + 1;
      } else {
        const std::size_t lineEnd = bytes.find('\n', done);
        piece = lineEnd == std::string_view::npos ? bytes.size() - done : lineEnd + 1 - done;
      }
    }
    std::size_t went = 0;
    // A write that takes nothing without saying why is a full device (ENOSPC).
    error = platform::writeAll(fd_, bytes.data() + done, piece, &went);
    done += went;
    appended_.store(done);
    if (error != 0) break;
  }
  if (error != 0) {
    // Take back the part that did fit, so that the file ends with its last whole line (when
    // the device refuses even that, the cut line stays; the error stands either way).
    const off_t end = done > 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
    if (end >= static_cast<off_t>(done)) {
      [[maybe_unused]] const int truncated = ::ftruncate(fd_, end - static_cast<off_t>(done));
    }
    return error;
  }
  return 0;
}

int PosixRecordFile::sync() {
  if (fd_ < 0) return EBADF;
  // Pipes and character devices cannot be synced (EINVAL); what they took is gone already.
  if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) return errno;
  // A file removed while it is written has no name left: what goes on going into it would be
  // lost with its last descriptor.
  struct stat info {};
  if (regular_ && ::fstat(fd_, &info) == 0 && info.st_nlink == 0) return ENOENT;
  return 0;
}

std::int64_t PosixRecordFile::freeBytes() const {
  struct statvfs st {};
  if (fd_ < 0 || ::fstatvfs(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

int PosixRecordFile::close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

}  // namespace app
