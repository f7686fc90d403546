// Text file output through the file's descriptor, with failures mapped to DOS error codes.
#include "platform/file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/halt.h"

namespace {

platform::RewriteGuard rewriteGuard = nullptr;

[[noreturn]] void fail(platform::TextFile& file, int code) {
  if (file.handle >= 0) {
    ::close(file.handle);
    file.handle = -1;
  }
  runtimeError(code, file.name.view());
}

}  // namespace

void platform::setRewriteGuard(RewriteGuard guard) {
  rewriteGuard = guard;
}

void rewriteFile(platform::TextFile& file, std::string_view name) {
  // Rewrite of a file still open closes it first, as DOS does; its descriptor would be lost.
  if (file.handle >= 0) {
    ::close(file.handle);
    file.handle = -1;
  }
  file.name.assign(name);
  // The system's names are CP437; the file system's are UTF-8.
  char path[255 * 3 + 1];
  const std::size_t len =
      platform::appendCp437AsUtf8(file.name.view(), std::span(path, sizeof path - 1), 0);
  path[len] = '\0';
  if (len == 0) fail(file, 2);
  if (rewriteGuard) {
    if (const char* why = rewriteGuard(path)) {
      platform::BoundedText<255> subject(file.name.view());
      subject += why;
      runtimeError(5, subject.view());
    }
  }
  // Create or truncate, as DOS's Rewrite does; the file's mode follows the umask.
  do {
    errno = 0;
    file.handle = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (file.handle < 0 && errno == EINTR);
  if (file.handle < 0) fail(file, platform::dosErrorFromErrno(errno));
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
  std::size_t written = 0;
  while (written < n + 2) {
    errno = 0;
    const ssize_t w = ::write(file.handle, line + written, n + 2 - written);
    if (w > 0) {
      written += static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      fail(file, w == 0 ? 101 : platform::dosWriteErrorFromErrno(errno));
    }
  }
}

void closeFile(platform::TextFile& file) {
  if (file.handle < 0) fail(file, 103);
  errno = 0;
  const int result = ::close(file.handle);
  file.handle = -1;
  // After a failed close (EINTR included) the descriptor is gone on Linux: no second try.
  if (result != 0) runtimeError(platform::dosWriteErrorFromErrno(errno), file.name.view());
}
