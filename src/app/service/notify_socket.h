// The service manager's notification socket (sd_notify(3)'s datagram protocol): READY=1,
// STATUS=..., WATCHDOG=1, each one datagram to the socket NOTIFY_SOCKET names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The protocol is one datagram of "KEY=VALUE" lines to a Unix socket, its path in NOTIFY_SOCKET
// (a leading '@' for the abstract namespace); the watchdog's interval is WATCHDOG_USEC, for
// the process WATCHDOG_PID names when set. Small enough to speak without libsystemd, which a
// new machine lacks. Sending never waits: a manager that does not read loses the message.
class NotifySocket {
 public:
  NotifySocket() = default;
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;
  ~NotifySocket();

  // Takes the socket and the watchdog from the environment given (`notifySocket`,
  // `watchdogUsec`, `watchdogPid`: the variables' values, null when unset) for the process
  // `pid`. False with `error` when NOTIFY_SOCKET is set and not usable; without it, true and
  // nothing is sent.
  bool open(const char* notifySocket, const char* watchdogUsec, const char* watchdogPid,
            std::int64_t pid, std::string& error);
  // From the process's own environment.
  bool openFromEnvironment(std::string& error);

  bool active() const { return fd_ >= 0; }
  // The watchdog's interval in milliseconds, 0 when the manager keeps none for this process.
  std::int64_t watchdogMs() const { return watchdogMs_; }
  // Sends `message` ("READY=1\nSTATUS=..."); false when it did not go (the manager is gone or
  // does not keep up). Nothing happens without a socket.
  bool send(std::string_view message);

 private:
  int fd_ = -1;
  std::string address_;  // sockaddr_un's path, '\0' first for the abstract namespace
  std::int64_t watchdogMs_ = 0;
};

}  // namespace app
