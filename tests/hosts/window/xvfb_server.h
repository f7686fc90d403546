// A private X server for the tests and benchmarks that need one: Xvfb on a display number it picks
// itself (-displayfd), local connections only, stopped and cleaned up when it goes out of scope.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// The first executable `name` on PATH, or empty.
inline std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= all.size()) {
    const std::size_t to = all.find(':', from);
    const std::string dir =
        all.substr(from, to == std::string::npos ? std::string::npos : to - from);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return {};
}

class XvfbServer {
 public:
  // `screen` as Xvfb takes it: WIDTHxHEIGHTxDEPTH. With `framebufferDir` the server keeps its
  // screen there as a file in XWD format (framebufferFile()), which shows what it displays.
  explicit XvfbServer(const std::string& screen = "1024x768x24",
                      const std::string& framebufferDir = "")
      : framebufferDir_(framebufferDir) {
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) {
      reason_ = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      reason_ = "no pipe for Xvfb";
      return;
    }
    std::vector<const char*> argv = {"Xvfb",     "-displayfd", "3", "-nolisten",   "tcp",
                                     "-noreset", "-screen",    "0", screen.c_str()};
    if (!framebufferDir_.empty()) {
      argv.push_back("-fbdir");
      argv.push_back(framebufferDir_.c_str());
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 3);  // the number comes back on descriptor 3 (dup2 clears close-on-exec)
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
      }
      ::execv(xvfb.c_str(), const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      reason_ = "fork failed";
      return;
    }
    // Xvfb writes the display number once it takes connections.
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buffer[32];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      reason_ = "Xvfb did not start";
      stop();
      return;
    }
    number_ = number.substr(0, number.find('\n'));
    display_ = ":" + number_;
  }
  ~XvfbServer() { stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return !display_.empty(); }
  // Why there is no server (empty while one runs).
  const std::string& reason() const { return reason_; }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }
  std::string framebufferFile() const { return framebufferDir_ + "/Xvfb_screen0"; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
      gone = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      // A server that had to be killed leaves its lock and socket behind (one that ended on
      // SIGTERM removed them itself, and its number may be another server's by now).
      if (!number_.empty()) {
        std::error_code ignored;
        std::filesystem::remove("/tmp/.X" + number_ + "-lock", ignored);
        std::filesystem::remove("/tmp/.X11-unix/X" + number_, ignored);
      }
    }
    pid_ = -1;
    display_.clear();
  }

  std::string framebufferDir_;
  pid_t pid_ = -1;
  std::string number_;
  std::string display_;
  std::string reason_;
};

// Runs the X client `argv` on `display` to its end; what it printed on standard output.
inline std::string outputOn(const std::vector<std::string>& argv, const std::string& display) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

// A screen's picture: 0xRRGGBB a pixel, row by row.
struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
};

// The screen of an Xvfb from its framebuffer file (XWD: a big-endian header, the colour map,
// then the pixels of 32 bits in the server's byte order); empty when it does not read so.
inline ScreenPicture readXwd(const std::string& path) {
  ScreenPicture p;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto field = [&](int i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (b[2] << 8) | b[3];
  };
  if (bytes.size() < 100) return p;
  const std::uint32_t headerSize = field(0);
  const std::uint32_t lsbFirst = field(7) == 0;
  const std::uint32_t bitsPerPixel = field(11);
  const std::uint32_t bytesPerLine = field(12);
  const std::uint32_t masks[3] = {field(14), field(15), field(16)};
  const std::uint32_t colours = field(19);
  const auto width = static_cast<int>(field(4));
  const auto height = static_cast<int>(field(5));
  const std::size_t start = headerSize + colours * 12u;
  if (bitsPerPixel != 32 || bytes.size() < start + std::size_t{bytesPerLine} * height) return p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + start +
                      static_cast<std::size_t>(y) * bytesPerLine + 4u * x;
      const std::uint32_t v = lsbFirst
                                  ? (std::uint32_t{b[3]} << 24) | (b[2] << 16) | (b[1] << 8) | b[0]
                                  : (std::uint32_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
      std::uint32_t rgb = 0;
      for (const std::uint32_t mask : masks) {
        const int shift = __builtin_ctz(mask);
        rgb = (rgb << 8) | (((v & mask) >> shift) & 0xFF);
      }
      p.rgb[static_cast<std::size_t>(y) * p.width + x] = rgb;
    }
  }
  return p;
}

}  // namespace testing_support
