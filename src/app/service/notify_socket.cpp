// Speaking to the service manager: one datagram per message, never waiting.
#include "app/service/notify_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/errno_text.h"

namespace app {

namespace {

bool readNumber(const char* text, std::int64_t& value) {
  if (text == nullptr || *text == '\0') return false;
  const char* end = text + std::strlen(text);
  const auto [at, ec] = std::from_chars(text, end, value);
  return ec == std::errc{} && at == end;
}

}  // namespace

NotifySocket::~NotifySocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool NotifySocket::open(const char* notifySocket, const char* watchdogUsec, const char* watchdogPid,
                        std::int64_t pid, std::string& error) {
  if (notifySocket == nullptr || *notifySocket == '\0') return true;
  std::string path(notifySocket);
  if (path[0] != '/' && path[0] != '@') {
    error = "NOTIFY_SOCKET: kein Pfad eines Sockets '" + path + "'";
    return false;
  }
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    error = "NOTIFY_SOCKET: Pfad zu lang '" + path + "'";
    return false;
  }
  if (path[0] == '@') path[0] = '\0';
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) {
    error = "NOTIFY_SOCKET: " + platform::errnoText(errno);
    return false;
  }
  address_ = path;
  // The watchdog is this process's only when WATCHDOG_PID names it (or is not set).
  std::int64_t usec = 0;
  std::int64_t forPid = 0;
  const bool ours = watchdogPid == nullptr || (readNumber(watchdogPid, forPid) && forPid == pid);
  if (ours && readNumber(watchdogUsec, usec) && usec > 0) watchdogMs_ = (usec + 999) / 1000;
  return true;
}

bool NotifySocket::openFromEnvironment(std::string& error) {
  return open(std::getenv("NOTIFY_SOCKET"), std::getenv("WATCHDOG_USEC"),
              std::getenv("WATCHDOG_PID"), ::getpid(), error);
}

bool NotifySocket::send(std::string_view message) {
  if (fd_ < 0) return false;
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  std::memcpy(to.sun_path, address_.data(), address_.size());
  const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                                  address_.size() + (address_[0] == '\0' ? 0 : 1));
  ssize_t sent = -1;
  do {
    sent = ::sendto(fd_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr*>(&to), length);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(message.size());
}

}  // namespace app
