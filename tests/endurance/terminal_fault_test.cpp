// Faults around the terminal host, with the real program on a pseudo terminal of its own:
// SIGTERM while the options form waits, a terminal that goes away (hang-up) during a recorded
// run, and files on a full device. Each ends as designed, the terminal is left as it was found
// where it is still there, and no file is left with a line cut that could have been whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/form_script.h"
#include "support/working_directory.h"

namespace fs = std::filesystem;

namespace {

// xterm's way out of the alternate screen, and the cursor shown again.
constexpr std::string_view kLeaveAlternate = "\x1b[?1049l";
constexpr std::string_view kEnterAlternate = "\x1b[?1049h";
constexpr std::string_view kCursorShown = "\x1b[?25h";

// The program on the slave side of a new 80 x 25 pseudo terminal, as its controlling terminal,
// in `dir`. The test holds the slave open too, so the terminal's modes can be read after the
// program has ended.
class PtyProgram {
 public:
  PtyProgram(const fs::path& dir, const std::vector<std::string>& args) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      ::close(master_);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      if (slave_ > 2) ::close(slave_);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (chdir(dir.c_str()) != 0) _exit(120);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("TMUX");
      unsetenv("STY");
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(ORVENKA_BINARY));
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(ORVENKA_BINARY, argv.data());
      _exit(121);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void send(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads what the program writes until `text` has appeared after byte `from` of the output.
  bool waitFor(std::string_view text, std::size_t from = 0, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      read(50);
    }
    return true;
  }

  // Waits for the program to end; its exit status, or -1 when it neither ended nor died.
  int waitExit(int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        read(100);  // what it wrote last
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      read(20);
    }
  }

  // The terminal goes away: the master side closes, as when the window or the connection does.
  void hangUp() {
    ::close(master_);
    master_ = -1;
  }

  // Whether the terminal's modes are those it had before the program started.
  testing::AssertionResult modesRestored() const {
    termios now{};
    if (tcgetattr(slave_, &now) != 0) return testing::AssertionFailure() << "no modes";
    if (now.c_iflag != before_.c_iflag || now.c_oflag != before_.c_oflag ||
        now.c_cflag != before_.c_cflag || now.c_lflag != before_.c_lflag ||
        now.c_cc[VMIN] != before_.c_cc[VMIN] || now.c_cc[VTIME] != before_.c_cc[VTIME]) {
      return testing::AssertionFailure()
             << std::hex << "lflag " << now.c_lflag << " (was " << before_.c_lflag << "), iflag "
             << now.c_iflag << " (was " << before_.c_iflag << ")";
    }
    return testing::AssertionSuccess();
  }

  const std::string& output() const { return output_; }

 private:
  void read(int timeoutMs) {
    if (master_ < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      return;
    }
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(n));
      timeoutMs = 0;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios before_{};
  std::string output_;
};

// The screen left the way the terminal had it: out of the alternate screen after the last time
// in, with the cursor shown.
testing::AssertionResult screenLeft(const std::string& out) {
  const std::size_t in = out.rfind(kEnterAlternate);
  const std::size_t left = out.rfind(kLeaveAlternate);
  if (in == std::string::npos) return testing::AssertionFailure() << "never took the screen";
  if (left == std::string::npos || left < in) {
    return testing::AssertionFailure() << "still on the alternate screen";
  }
  if (out.rfind(kCursorShown) == std::string::npos || out.rfind(kCursorShown) < in) {
    return testing::AssertionFailure() << "cursor hidden";
  }
  return testing::AssertionSuccess();
}

// Keys of the options form that change only unit and continuous measurement: the row 11 and 19
// answers, Enter on every other row, "n" to the save question, then "j" to keep.
std::string formKeys(std::string_view unit, std::string_view continuous) {
  return testing_support::formWalkBytes(
      testing_support::formWalk({{11, std::string(unit)}, {19, std::string(continuous)}}, "n"));
}

class TerminalFaultTest : public testing_support::WorkingDirectoryTest {
 protected:
  void SetUp() override {
    WorkingDirectoryTest::SetUp();
#if !defined(ORVENKA_HAVE_TERMINAL)
    GTEST_SKIP() << "built without the terminal host (ncursesw was not found)";
#endif
  }
};

TEST_F(TerminalFaultTest, SigtermWhileTheFormWaitsEndsWithTheTerminalRestored) {
  struct Case {
    const char* where;
    const char* keys;     // after Alt-O
    const char* showing;  // the form's text that shows it waits there
  };
  const Case cases[] = {
      {"keep-question", "", "beibehalten"},
      {"inside a field, half typed", "nMess", "Mess"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    PtyProgram program(folder(), {"--converter", "none"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitFor("ENDE"));
    program.send("\x1bo");
    ASSERT_TRUE(program.waitFor("beibehalten"));
    const std::size_t mark = program.output().size();
    program.send(c.keys);
    ASSERT_TRUE(program.waitFor(c.showing, std::string_view(c.keys).empty() ? 0 : mark));
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitExit(), 128 + SIGTERM);
    EXPECT_TRUE(program.modesRestored());
    EXPECT_TRUE(screenLeft(program.output()));
    // The form was left half way: nothing was stored, and no options file written.
    EXPECT_FALSE(fs::exists(folder() / "Orvenka.opt"));
  }
}

TEST_F(TerminalFaultTest, SigtermWithTheDiagramShowingLeavesTheTerminalAsItWas) {
  PtyProgram program(folder(), {"--converter", "sim"});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("ENDE"));
  program.send(formKeys("s", "j"));
  program.send(
      "\x1bg\x1b"
      "e");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.waitExit(), 128 + SIGTERM);
  EXPECT_TRUE(program.modesRestored());
  EXPECT_TRUE(screenLeft(program.output()));
}

// The terminal goes away during a recorded run of unit "s": the kernel hangs it up and sends
// SIGHUP. The program ends at once with 128 + 1 and leaves every recorded line whole.
TEST_F(TerminalFaultTest, ATerminalThatGoesAwayEndsTheProgramWithWholeLines) {
  PtyProgram program(folder(), {"--converter", "sim", "--record", "run.csv"});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("ENDE"));
  program.send(formKeys("s", "j"));
  program.send(
      "\x1b"
      "e");
  ASSERT_TRUE(program.waitFor("Nr:"));
  // Hung up once the recording holds the header and ten samples, however slowly they came.
  const auto enough = [&] {
    const std::string csv = testing_support::readFile(folder() / "run.csv");
    return std::count(csv.begin(), csv.end(), '\n') > 10;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!enough() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(enough()) << "no ten samples recorded in a minute";
  program.hangUp();
  EXPECT_EQ(program.waitExit(), 128 + SIGHUP);
  const std::string csv = testing_support::readFile(folder() / "run.csv");
  ASSERT_GT(csv.size(), 0u);
  EXPECT_EQ(csv.back(), '\n');
  for (std::size_t at = 0; at < csv.size(); at = csv.find('\n', at) + 1) {
    const std::string line = csv.substr(at, csv.find('\n', at) - at);
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 10) << line;
  }
}

// A file on a full device: the program ends with runtime error 101 and its German line, which
// comes after the terminal has been restored, so it stays readable in the shell.
TEST_F(TerminalFaultTest, AFileOnAFullDeviceEndsWith101AfterTheTerminalIsRestored) {
  struct Case {
    const char* file;
    std::string keys;
  };
  const Case cases[] = {
      {"Orvenka.dat", "\x1bp"},  // Alt-P: the data file
      // The form's save: every field kept, "j" to the save question.
      {"Orvenka.opt", testing_support::formWalkBytes(testing_support::formWalk({}, "j"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove(folder() / c.file);
    fs::create_symlink("/dev/full", folder() / c.file);
    PtyProgram program(folder(), {"--converter", "none"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitFor("ENDE"));
    program.send(c.keys);
    EXPECT_EQ(program.waitExit(), 101);
    EXPECT_TRUE(program.modesRestored());
    EXPECT_TRUE(screenLeft(program.output()));
    const std::string message =
        std::string("Laufzeitfehler 101: Schreibfehler (Datenträger voll) (") + c.file + ")";
    const std::size_t at = program.output().rfind(message);
    ASSERT_NE(at, std::string::npos) << program.output().substr(program.output().size() - 200);
    EXPECT_GT(at, program.output().rfind(kLeaveAlternate));
    fs::remove(folder() / c.file);
  }
}

}  // namespace
