// Writing a piece whole: write(2) again until every byte went or the descriptor refused.
#include "platform/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int writeAll(int fd, const void* bytes, std::size_t length, std::size_t* written) {
  const char* at = static_cast<const char*>(bytes);
  std::size_t done = 0;
  int error = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, at + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd, POLLOUT, 0};
      ::poll(&room, 1, 100);
    } else {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  if (written) *written = done;
  return error;
}

}  // namespace platform
