// The service under a service manager of the test's own: the notification socket the manager
// binds, the program started in the background and stopped by a signal, its options file.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/options_file.h"

namespace testing_support {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The notification socket a service manager binds: one datagram per message.
class NotifyListener {
 public:
  explicit NotifyListener(const fs::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~NotifyListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ready() const { return fd_ >= 0; }
  const fs::path& path() const { return path_; }

  // The next message, waiting at most `timeoutMs`; nothing when none came.
  std::optional<std::string> next(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // The next message that contains `part`, waiting at most `timeoutMs` in all; those before it
  // go to `passed` when given.
  std::optional<std::string> until(std::string_view part, int timeoutMs,
                                   std::vector<std::string>* passed = nullptr) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      std::optional<std::string> m = next(static_cast<int>(left));
      if (!m) return std::nullopt;
      if (m->find(part) != std::string::npos) return m;
      if (passed) passed->push_back(*m);
    }
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

// The program started in the background in `folder`, standard error into stderr.log there.
class ServiceProcess {
 public:
  ServiceProcess(const fs::path& folder, const std::string& environment,
                 const std::string& arguments)
      : ServiceProcess(folder, "exec env " + environment + " '" + ORVENKA_BINARY + "' " +
                                   arguments + " </dev/null >stdout.log 2>stderr.log") {}
  // Runs the shell's `command` in `folder` (the program is ORVENKA_BINARY).
  ServiceProcess(const fs::path& folder, const std::string& command) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~ServiceProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int ignored = 0;
      ::waitpid(pid_, &ignored, 0);
    }
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Sends `signal` and waits at most 20 s for the end; the wait status, or -1 after a kill
  // because it did not end.
  int stop(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

// An options file of the defaults but the time unit ("m": a sample a second, "s": one every
// hundredth) and the channel count, written by the program's own writer.
inline void writeServiceOptions(const fs::path& path, const std::string& unit, int channels) {
  Settings s = defaultSettings();
  s.xUnit = unit;
  s.channelCount = static_cast<std::uint8_t>(channels);
  writeOptionsFileOf(path, s);
}

}  // namespace testing_support
