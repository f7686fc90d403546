// Text file output through the file's descriptor, with failures mapped to DOS error codes.
#include "platform/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/halt.h"
#include "platform/write_all.h"

namespace {

constexpr char kTemporarySuffix[] = ".~tmp";

platform::RewriteGuard rewriteGuard = nullptr;

// Closes the file and removes its temporary file, if any.
void drop(platform::TextFile& file) {
  if (file.handle >= 0) {
    ::close(file.handle);
    file.handle = -1;
  }
  if (file.temporary[0] != '\0') {
    ::unlink(file.temporary);
    file.temporary[0] = '\0';
  }
}

[[noreturn]] void fail(platform::TextFile& file, int code) {
  drop(file);
  runtimeError(code, file.name.view());
}

// Ends the program with runtime error 5 when the guard refuses a save into `path` (the running
// recording or a file beside it), saying why.
void refuseGuarded(platform::TextFile& file, const char* path) {
  if (!rewriteGuard) return;
  if (const char* why = rewriteGuard(path)) {
    platform::BoundedText<255> subject(file.name.view());
    subject += why;
    drop(file);
    runtimeError(5, subject.view());
  }
}

// The file system's name (UTF-8) of the system's CP437 `name`; false for an empty one.
bool pathOf(std::string_view name, char (&path)[255 * 3 + 1]) {
  const std::size_t len = platform::appendCp437AsUtf8(name, std::span(path, sizeof path - 1), 0);
  path[len] = '\0';
  return len > 0;
}

// Opens without waiting in the open: a FIFO in a file's place that no one reads fails with
// ENXIO (a device error) instead of holding the program for ever. The writes then wait as usual.
int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    errno = 0;
    fd = ::open(path, flags | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    const int kept = ::fcntl(fd, F_GETFL);
    if (kept >= 0) ::fcntl(fd, F_SETFL, kept & ~O_NONBLOCK);
  }
  return fd;
}

// Create or truncate, as DOS's Rewrite does; the file's mode follows the umask.
int openInPlace(const char* path) {
  return openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// How replaceFile begins for `path`: 0 with the temporary file open in `fd` and named in
// `temporary`; 0 with `fd` -1 where the file is to be written in place; else the errno of the
// open that rewriteFile would have failed with.
int beginReplace(const char* path, int& fd, char (&temporary)[255 * 3 + 16]) {
  fd = -1;
  temporary[0] = '\0';
  struct stat status {};
  const bool exists = ::lstat(path, &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return 0;  // a folder, device, pipe or link
  mode_t mode = 0666;
  if (exists) {
    // It must open for writing as it stands, as it would for rewriteFile (a read-only file: 5).
    const int probe = openRetrying(path, O_WRONLY | O_CLOEXEC);
    if (probe < 0) return errno;
    ::close(probe);
    mode = status.st_mode & 07777;
  }
  const std::size_t length = std::strlen(path);
  if (length + sizeof kTemporarySuffix > sizeof temporary) return 0;
  std::memcpy(temporary, path, length);
  std::memcpy(temporary + length, kTemporarySuffix, sizeof kTemporarySuffix);
  // A file left by an earlier crash is taken over. The new file gets the old one's mode.
  fd = openRetrying(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    const int error = errno;
    temporary[0] = '\0';
    // A file that exists is written in place where nothing can be placed beside it; a new one
    // fails as its own creation would.
    return exists || error == ENAMETOOLONG ? 0 : error;
  }
  if (exists) {
    [[maybe_unused]] const int kept = ::fchmod(fd, mode);
  }
  return 0;
}

// Syncs the folder that holds `path`, so that a rename in it is on the disk.
void syncFolderOf(const char* path) {
  char folder[255 * 3 + 16];
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    folder[0] = '.';
    folder[1] = '\0';
  } else {
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    std::memcpy(folder, path, length);
    folder[length] = '\0';
  }
  const int fd = openRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const int synced = ::fsync(fd);
  ::close(fd);
}

// The start of a rewrite or a replace: a file still open is closed first, as DOS does (its
// descriptor would be lost), then named `name`, whose UTF-8 path (the system's names are
// CP437) goes to `path`; a name without one, or a file the guard keeps, fails.
void takeName(platform::TextFile& file, std::string_view name, char (&path)[255 * 3 + 1]) {
  drop(file);
  file.name.assign(name);
  if (!pathOf(file.name.view(), path)) fail(file, 2);
  refuseGuarded(file, path);
}

}  // namespace

void platform::setRewriteGuard(RewriteGuard guard) {
  rewriteGuard = guard;
}

void rewriteFile(platform::TextFile& file, std::string_view name) {
  char path[255 * 3 + 1];
  takeName(file, name, path);
  file.handle = openInPlace(path);
  if (file.handle < 0) fail(file, platform::dosErrorFromErrno(errno));
}

void replaceFile(platform::TextFile& file, std::string_view name) {
  char path[255 * 3 + 1];
  takeName(file, name, path);
  int fd = -1;
  if (const int error = beginReplace(path, fd, file.temporary); error != 0)
    fail(file, platform::dosErrorFromErrno(error));
  file.handle = fd >= 0 ? fd : openInPlace(path);
  if (file.handle < 0) fail(file, platform::dosErrorFromErrno(errno));
}

void removeLeftoverTemporary(std::string_view name) {
  platform::BoundedText<255> cp437(name);
  char path[255 * 3 + 1];
  if (!pathOf(cp437.view(), path)) return;
  const std::size_t length = std::strlen(path);
  char temporary[255 * 3 + 16];
  if (length + sizeof kTemporarySuffix > sizeof temporary) return;
  std::memcpy(temporary, path, length);
  std::memcpy(temporary + length, kTemporarySuffix, sizeof kTemporarySuffix);
  struct stat status {};
  if (::lstat(temporary, &status) == 0 && S_ISREG(status.st_mode)) ::unlink(temporary);
}

int replaceableFile(std::string_view name) {
  platform::BoundedText<255> cp437(name);
  char path[255 * 3 + 1];
  if (!pathOf(cp437.view(), path)) return 2;
  int fd = -1;
  char temporary[255 * 3 + 16];
  if (const int error = beginReplace(path, fd, temporary); error != 0)
    return platform::dosErrorFromErrno(error);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(temporary);
    return 0;
  }
  // Written in place: a folder does not open for writing; a device or a pipe is not opened
  // here (a pipe without its reader would not open yet); a file behind a link must open.
  struct stat status {};
  const bool exists = ::stat(path, &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return platform::dosErrorFromErrno(EISDIR);
  if (exists && !S_ISREG(status.st_mode)) return 0;
  if (!exists) {
    // Only a name too long for the suffix comes here new: its folder decides.
    const int created = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created < 0) return platform::dosErrorFromErrno(errno);
    ::close(created);
    ::unlink(path);
    return 0;
  }
  const int probe = openRetrying(path, O_WRONLY | O_CLOEXEC);
  if (probe < 0) return platform::dosErrorFromErrno(errno);
  ::close(probe);
  return 0;
}

void writeFileLine(platform::TextFile& file, std::string_view text) {
  if (file.handle < 0) fail(file, 103);
  char line[255 + 2];
  const std::size_t n = text.size() < 255 ? text.size() : 255;
  for (std::size_t i = 0; i < n; ++i)
    line[i] = text[i];
  line[n] = '\r';
  line[n + 1] = '\n';
  // Each line goes to the file before the next is written, so a full disk is noticed at the
  // line that did not fit and every line before it stays whole. A device that takes only part
  // of the line keeps that part (as far as the writing got) and fails on the rest.
  if (const int error = platform::writeAll(file.handle, line, n + 2); error != 0)
    fail(file, platform::dosWriteErrorFromErrno(error));
}

void closeFile(platform::TextFile& file) {
  if (file.handle < 0) fail(file, 103);
  // A replacement is on the disk before it takes the old file's place.
  if (file.temporary[0] != '\0' && ::fsync(file.handle) != 0)
    fail(file, platform::dosWriteErrorFromErrno(errno));
  errno = 0;
  const int result = ::close(file.handle);
  file.handle = -1;
  // After a failed close (EINTR included) the descriptor is gone on Linux: no second try.
  if (result != 0) fail(file, platform::dosWriteErrorFromErrno(errno));
  if (file.temporary[0] == '\0') return;
  char path[255 * 3 + 1];
  pathOf(file.name.view(), path);
  if (::rename(file.temporary, path) != 0) fail(file, platform::dosErrorFromErrno(errno));
  file.temporary[0] = '\0';
  syncFolderOf(path);
}
