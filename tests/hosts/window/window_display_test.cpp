// The window display as a user starts it: the real program, without a display (one line,
// exit status 2, nothing else on standard error) and on an X server of the test's own
// (Xvfb), where the stop signals end it with 128 + the signal and the window asks the window
// manager for its minimum size.
#if defined(ORVENKA_HAVE_SDL2)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hosts/window/xvfb_server.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::findOnPath;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::XvfbServer;

// No D-Bus session: without one, libdbus (which SDL starts) tries to launch a bus through the
// X display and, where it cannot, leaks a buffer that LeakSanitizer reports at the exit.
const std::string kNoSessionBus = "DBUS_SESSION_BUS_ADDRESS=disabled:";

// The environment of a started program: names to set (NAME=VALUE) and to remove.
struct Environment {
  std::vector<std::string> set;
  std::vector<std::string> unset;
};

// The program, started in `folder` with `--display window` and the options `more`, as a new
// process finds its signals (apart from those in `ignored`), its output in stdout.log and
// stderr.log there; stopped with SIGKILL if a test leaves it running.
class WindowProgram {
 public:
  WindowProgram(const fs::path& folder, const Environment& environment,
                const std::vector<int>& ignored = {}, const std::vector<std::string>& more = {})
      : folder_(folder) {
    std::vector<const char*> argv = {"orvenka", "--display", "window"};
    for (const std::string& a : more)
      argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ != 0) return;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      std::signal(s, SIG_DFL);
    for (const int s : ignored)
      std::signal(s, SIG_IGN);
    for (const std::string& name : environment.unset)
      ::unsetenv(name.c_str());
    for (const std::string& pair : environment.set) {
      const std::size_t eq = pair.find('=');
      ::setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 1);
    }
    const int out = ::open((folder / "stdout.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((folder / "stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execv(ORVENKA_BINARY, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ~WindowProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Waits up to `seconds` for the end; true when it has ended (status() then says how).
  bool waitForEnd(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ended_ && std::chrono::steady_clock::now() < end) {
      ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
      if (!ended_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ended_;
  }
  // The exit status, or -1 when it did not exit by itself.
  int status() const { return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  std::string errors() const { return readFile(folder_ / "stderr.log"); }
  std::string output() const { return readFile(folder_ / "stdout.log"); }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

// Output of a shell command, and whether it succeeded.
bool commandOutput(const std::string& command, std::string& out) {
  out.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits until the program's window is on the X server `display`.
bool waitForWindow(const std::string& display, WindowProgram& program) {
  std::string out;
  for (int i = 0; i < 500; ++i) {
    if (commandOutput("xwininfo -display " + display + " -name Orvenka 2>/dev/null", out)) {
      return true;
    }
    if (program.waitForEnd(0)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::size_t lineCount(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text)
    n += c == '\n';
  return n;
}

TEST(WindowDisplay, WithoutADisplayItSaysSoInOneLineAndExitsWith2BeforeAnyFile) {
  // A display number nobody serves: no lock file, no socket.
  std::string absent;
  for (int n = 4711; n < 4800 && absent.empty(); ++n) {
    if (!fs::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
        !fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
      absent = ":" + std::to_string(n);
    }
  }
  ASSERT_FALSE(absent.empty());
  struct Case {
    const char* what;
    Environment environment;
    std::string says;
  };
  const std::vector<std::string> none = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                         "XDG_RUNTIME_DIR"};
  const Case cases[] = {
      {"no DISPLAY, no WAYLAND_DISPLAY", {{}, none}, "keine grafische Oberfläche"},
      {"a DISPLAY without a server",
       {{"DISPLAY=" + absent, kNoSessionBus}, none},
       "DISPLAY=" + absent},
  };
  for (const Case& c : cases) {
    TempFolder folder("window-no-display");
    WindowProgram program(folder.path(), c.environment, {}, {"--record", "messung.csv"});
    ASSERT_TRUE(program.waitForEnd(20)) << c.what;
    EXPECT_FALSE(fs::exists(folder.path() / "messung.csv")) << c.what << ": left a record file";
    EXPECT_EQ(program.status(), 2) << c.what;
    const std::string errors = program.errors();
    EXPECT_EQ(lineCount(errors), 1u) << c.what << ": " << errors;
    EXPECT_EQ(errors.rfind("orvenka: kein Fenster möglich", 0), 0u) << c.what << ": " << errors;
    EXPECT_NE(errors.find(c.says), std::string::npos) << c.what << ": " << errors;
    EXPECT_EQ(program.output(), "") << c.what;
    // SDL's English words only in parentheses after German ones.
    EXPECT_EQ(errors.find("): x11"), std::string::npos) << errors;
  }
}

class WindowOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.running()) GTEST_SKIP() << server_.reason();
    if (findOnPath("xwininfo").empty() || findOnPath("xprop").empty()) {
      GTEST_SKIP() << "xwininfo and xprop are not installed (Debian package x11-utils)";
    }
  }
  Environment environment() const {
    return {{"DISPLAY=" + server_.display(), kNoSessionBus},
            {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
  }
  XvfbServer server_;
};

TEST_F(WindowOnXvfb, StopSignalsEndItWith128PlusTheSignalAndTheWindowClosed) {
  struct Case {
    const char* what;
    int signalNumber;
    int status;
  };
  const Case cases[] = {
      {"SIGINT (Ctrl-C in the terminal it was started from)", SIGINT, 130},
      {"SIGTERM", SIGTERM, 143},
      {"SIGHUP", SIGHUP, 129},
      {"SIGQUIT", SIGQUIT, 131},
  };
  for (const Case& c : cases) {
    TempFolder folder("window-signal");
    WindowProgram program(folder.path(), environment());
    ASSERT_TRUE(waitForWindow(server_.display(), program)) << c.what << ": " << program.errors();
    ::kill(program.pid(), c.signalNumber);
    ASSERT_TRUE(program.waitForEnd(10)) << c.what;
    EXPECT_EQ(program.status(), c.status) << c.what;
    EXPECT_EQ(program.errors(), "") << c.what;
    std::string out;
    EXPECT_FALSE(
        commandOutput("xwininfo -display " + server_.display() + " -name Orvenka 2>&1", out))
        << c.what << ": the window is still there";
  }
}

TEST_F(WindowOnXvfb, ASignalIgnoredAtTheStartStaysIgnored) {
  // As under nohup: the hang-up does not end the window, SIGTERM still does.
  TempFolder folder("window-nohup");
  WindowProgram program(folder.path(), environment(), {SIGHUP});
  ASSERT_TRUE(waitForWindow(server_.display(), program)) << program.errors();
  ::kill(program.pid(), SIGHUP);
  EXPECT_FALSE(program.waitForEnd(0.5));
  ::kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.waitForEnd(10));
  EXPECT_EQ(program.status(), 143);
}

TEST_F(WindowOnXvfb, TheWindowAsksForTheTextScreensSizeAsItsMinimum) {
  TempFolder folder("window-minimum");
  WindowProgram program(folder.path(), environment());
  ASSERT_TRUE(waitForWindow(server_.display(), program)) << program.errors();
  std::string hints;
  ASSERT_TRUE(commandOutput(
      "xprop -display " + server_.display() + " -name Orvenka WM_NORMAL_HINTS", hints));
  EXPECT_NE(hints.find("minimum size: 640 by 400"), std::string::npos) << hints;
  ::kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.waitForEnd(10));
}

}  // namespace

#endif
