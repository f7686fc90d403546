// A terminal smaller than 80 x 25: the program first asks it to grow (xterm's window
// manipulation), and only then, while it stays small, shows the notice with the ways out; a
// terminal that grows gets the screens.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// The program on a pseudo terminal of `columns` x `rows`, as a terminal emulator would run it.
class ProgramOnPty {
 public:
  ProgramOnPty(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("TMUX");
      unsetenv("STY");
      execl(ORVENKA_BINARY, ORVENKA_BINARY, "--converter", "none", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~ProgramOnPty() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads until the output holds `text` (true) or 5 seconds pass.
  bool readUntil(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output_.find(text) == std::string::npos) {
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
  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Alt-X, and the exit status.
  int quit() {
    (void)!::write(master_, "\033x", 2);
    readUntil("\033[?1049l");  // the main screen is back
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

constexpr const char* kRequest = "\033[8;25;80t";
constexpr const char* kNotice = "braucht 80 × 25 Zeichen";

TEST(SmallTerminal, IsAskedToGrowFirstAndGetsTheScreensWhenItDoes) {
  ProgramOnPty p(80, 24);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.readUntil(kRequest)) << p.output();
  p.resize(80, 25);
  EXPECT_TRUE(p.readUntil("Alt-X = ENDE")) << p.output();
  // A notice, if the terminal took longer than the program waits, only after the request.
  const std::size_t notice = p.output().find(kNotice);
  if (notice != std::string::npos) {
    EXPECT_GT(notice, p.output().find(kRequest));
  }
  EXPECT_EQ(p.quit(), 0);
}

TEST(SmallTerminal, ThatStaysSmallShowsTheNoticeWithTheWaysOut) {
  struct Case {
    int columns, rows;
    const char* request;  // never smaller than it is in either direction
  };
  const Case cases[] = {{80, 24, kRequest}, {100, 20, "\033[8;25;100t"}, {60, 40, "\033[8;40;80t"}};
  for (const Case& c : cases) {
    ProgramOnPty p(c.columns, c.rows);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.readUntil(c.request)) << p.output();
    ASSERT_TRUE(p.readUntil("--display window")) << p.output();
    const std::string& out = p.output();
    EXPECT_GT(out.find(kNotice), out.find(c.request));
    EXPECT_NE(
        out.find("hier sind es " + std::to_string(c.columns) + " × " + std::to_string(c.rows)),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("vergrößern"), std::string::npos) << out;
    EXPECT_NE(out.find("tmux set status off"), std::string::npos) << out;
    // Growing later still brings the screens.
    p.resize(80, 25);
    EXPECT_TRUE(p.readUntil("Alt-X = ENDE")) << out;
    EXPECT_EQ(p.quit(), 0);
  }
}

}  // namespace
