// The warning of a serial converter whose device does not open, on the terminal display: it
// stays readable until Enter, before the screen covers it, and is said again at the exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

#if defined(ORVENKA_HAVE_TERMINAL)

constexpr const char* kEnterAlternate = "\033[?1049h";
constexpr const char* kLeaveAlternate = "\033[?1049l";

class SerialOnPty {
 public:
  SerialOnPty() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("TMUX");
      unsetenv("STY");
      unsetenv("ORVENKA_GRAPHICS");
      execl(ORVENKA_BINARY, ORVENKA_BINARY, "--converter", "serial", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~SerialOnPty() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0; }
  // Reads until the output holds `text` after `from` (true) or `seconds` pass.
  bool readUntil(const std::string& text, std::size_t from = 0, int seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
  int waitExit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

TEST(SerialWarning, StaysUntilEnterAndIsSaidAgainAtTheExit) {
  const int fd = ::open("/dev/ttyS1", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    GTEST_SKIP() << "/dev/ttyS1 opens on this machine: no warning to show";
  }
  SerialOnPty program;
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.readUntil("Weiter mit der Eingabetaste")) << program.output();
  const std::string warning = "orvenka: Warnung: /dev/ttyS1 lässt sich nicht öffnen";
  EXPECT_NE(program.output().find(warning), std::string::npos) << program.output();
  // No screen yet: the program waits for Enter (a second is long enough to see it would not).
  EXPECT_FALSE(program.readUntil(kEnterAlternate, 0, 1)) << program.output();
  program.type("\r");
  ASSERT_TRUE(program.readUntil("ENDE")) << program.output();
  program.type("\033x");  // Alt-X
  ASSERT_TRUE(program.readUntil(kLeaveAlternate));
  const std::size_t left = program.output().rfind(kLeaveAlternate);
  EXPECT_TRUE(program.readUntil(warning, left)) << program.output().substr(left);
  EXPECT_EQ(program.waitExit(), 0);
}

#endif

}  // namespace
