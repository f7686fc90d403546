// The window display as a user starts it: the real program, without a display (one line,
// exit status 2, nothing else on standard error) and on an X server of the test's own
// (Xvfb), where the stop signals end it with 128 + the signal, the window asks the window
// manager for its minimum size, and the viewer takes the mouse's clicks, wheel and drags.
#if defined(ORVENKA_HAVE_SDL2)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/view/canvas.h"
#include "app/view/view_loading.h"
#include "hosts/window/xvfb_server.h"
#include "platform/monitor_image.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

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
    // Looked at once at least, also for a wait of 0.
    while (!ended_) {
      ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
      if (ended_ || std::chrono::steady_clock::now() >= end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
  // What the program's window shows (its 640 x 480 at its place on the server's screen); empty
  // while there is none.
  testing_support::ScreenPicture windowPicture() {
    testing_support::ScreenPicture shown;
    std::string info;
    if (!commandOutput("xwininfo -display " + server_.display() + " -name Orvenka 2>/dev/null",
                       info))
      return shown;
    int left = -1, top = -1;
    for (const std::string& line : testing_support::linesOf(info)) {
      std::sscanf(line.c_str(), " Absolute upper-left X: %d", &left);
      std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &top);
    }
    const testing_support::ScreenPicture screen =
        testing_support::readXwd(server_.framebufferFile());
    if (left < 0 || top < 0 || left + 640 > screen.width || top + 480 > screen.height) return shown;
    shown.width = 640;
    shown.height = 480;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        shown.rgb.push_back(
            screen.rgb[static_cast<std::size_t>(top + y) * screen.width + left + x]);
    return shown;
  }
  // Waits (bounded) until the window shows `expected` (colour indices); true when it does.
  bool waitForPicture(const std::vector<std::uint8_t>& expected, WindowProgram& program) {
    std::vector<std::uint32_t> rgb;
    for (const std::uint8_t i : expected)
      rgb.push_back(platform::kVgaPalette[i & 15]);
    for (int i = 0; i < 1000; ++i) {
      if (windowPicture().rgb == rgb) return true;
      if (program.waitForEnd(0)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  TempFolder screen_{"xvfb-screen"};
  XvfbServer server_{"1024x768x24", screen_.path().string()};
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

// The viewer as a user starts it where no session bus is (a plain X display, ssh -X): libdbus
// fails to launch one and keeps a buffer to the exit, which the asan preset's suppressions name;
// the program then ends as a stop signal ends it, with no leak report on standard error.
TEST_F(WindowOnXvfb, TheViewerWithoutASessionBusEndsCleanly) {
  TempFolder folder("window-no-bus");
  std::vector<testing_support::RecordingLine> lines;
  for (int i = 0; i < 60; ++i)
    lines.push_back({testing_support::at2000(i), {1000 + i}});
  std::ofstream(folder.path() / "rec.csv", std::ios::binary)
      << testing_support::recordingText(lines);
  WindowProgram program(folder.path(),
                        {{"DISPLAY=" + server_.display()},
                         {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
                        {}, {"--view", "rec.csv"});
  ASSERT_TRUE(waitForWindow(server_.display(), program)) << program.errors();
  ::kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.waitForEnd(10));
  EXPECT_EQ(program.status(), 143) << program.errors();
  EXPECT_EQ(program.errors(), "");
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

// The time of day (seconds after 10:00:00) of the first and the last line of an exported range,
// once the file is there whole; -1 each when it does not come.
std::pair<int, int> rangeOf(const fs::path& file) {
  std::string text, before;
  for (int i = 0; i < 500; ++i) {
    text = readFile(file);
    if (!text.empty() && text.back() == '\n' && text == before) break;
    before = text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::size_t first = text.find('\n') + 1;
  const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
  if (text.empty() || text.back() != '\n' || first <= 1 || last <= first - 1) return {-1, -1};
  const auto seconds = [&](std::size_t at) {
    // 2000-01-01T10:MM:SS.cc
    return std::atoi(text.substr(at + 14, 2).c_str()) * 60 +
           std::atoi(text.substr(at + 17, 2).c_str());
  };
  return {seconds(first), seconds(last)};
}

// The viewer's mouse through the X server: xdotool moves and clicks the real pointer (XTEST),
// SDL takes the events, the viewer maps them through the picture's placement and its plot. A
// right click puts the second cursor and a click the first, the export key writes the range
// between them; the wheel zooms around the pointer and a drag pans, which the next click and
// export show.
TEST_F(WindowOnXvfb, TheViewerTakesClicksTheWheelAndDrags) {
  if (findOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  TempFolder folder("window-mouse");
  // Ten minutes of a sample a second.
  std::vector<testing_support::RecordingLine> lines;
  for (int i = 0; i < 600; ++i)
    lines.push_back({testing_support::at2000(i), {1000 + i}});
  std::ofstream(folder.path() / "rec.csv", std::ios::binary)
      << testing_support::recordingText(lines);
  WindowProgram program(folder.path(), environment(), {}, {"--view", "rec.csv"});
  ASSERT_TRUE(waitForWindow(server_.display(), program)) << program.errors();
  const std::string x = "DISPLAY=" + server_.display() + " xdotool ";
  std::string window, geometry;
  ASSERT_TRUE(commandOutput(x + "search --name Orvenka | head -1", window));
  window = window.substr(0, window.find('\n'));
  ASSERT_TRUE(commandOutput(x + "getwindowgeometry --shell " + window, geometry));
  const auto number = [&](const std::string& name) {
    const std::size_t at = geometry.find(name + "=");
    return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + name.size() + 1);
  };
  const int width = number("WIDTH"), height = number("HEIGHT");
  ASSERT_GT(width, 0) << geometry;
  // A point of the 640 x 480 picture, in the window (the picture fills it, 4:3).
  const auto at = [&](int px, int py) {
    return std::to_string(px * width / 640) + " " + std::to_string(py * height / 480);
  };
  const auto act = [&](const std::string& what) {
    std::string out;
    // The X server hands the events to the window in their order: the export's key comes
    // after the clicks before it, and its file is waited for.
    EXPECT_TRUE(commandOutput(x + what + " 2>&1", out)) << what << ": " << out;
  };
  const auto exportKey = [&] { act("windowfocus --sync " + window + " key c"); };
  // The plot runs from x 48 to 631 over the ten minutes: 583 pixels for 600 s.
  const auto secondsAt = [](int px) { return (px - 48) * 600 / 583; };
  // The viewer's loop runs (and takes the pointer) once an export of the whole view is there.
  exportKey();
  ASSERT_EQ(rangeOf(folder.path() / "rec.bereich-1.csv"), std::make_pair(0, 599))
      << program.errors();
  act("mousemove --window " + window + " " + at(150, 250) + " click 3");
  act("mousemove --window " + window + " " + at(450, 250) + " click 1");
  exportKey();
  const auto [b, a] = rangeOf(folder.path() / "rec.bereich-2.csv");
  EXPECT_NEAR(b, secondsAt(150), 6) << program.errors();
  EXPECT_NEAR(a, secondsAt(450), 6);
  // The wheel zooms in around the pointer (x 300): x 450 now lies nearer to its time.
  act("mousemove --window " + window + " " + at(300, 250) + " click 4");
  act("mousemove --window " + window + " " + at(450, 250) + " click 1");
  exportKey();
  const auto [b2, a2] = rangeOf(folder.path() / "rec.bereich-3.csv");
  EXPECT_EQ(b2, b) << "the second cursor stays on its sample";
  EXPECT_GT(a2, secondsAt(300) + 5);
  EXPECT_LT(a2, a - 30);
  // A drag 100 pixels to the left pans the view on: x 450 then lies later.
  act("mousemove --window " + window + " " + at(450, 250) + " mousedown 1");
  act("mousemove --window " + window + " " + at(350, 250));
  act("mouseup 1");
  act("mousemove --window " + window + " " + at(450, 250) + " click 1");
  exportKey();
  const auto [b3, a3] = rangeOf(folder.path() / "rec.bereich-4.csv");
  EXPECT_EQ(b3, b);
  EXPECT_GT(a3, a2 + 30);
  ::kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.waitForEnd(10));
  EXPECT_EQ(program.status(), 143);
}

// A recording whose loading takes a while, as the window shows it: a.csv is indexed at once, then
// the pipe b.csv waits for its writer, which keeps it open (the test's own descriptor). The
// progress comes at once (ORVENKA_PROGRESS_AFTER_MS=0 for the second it waits otherwise).
class WindowWhileLoading : public WindowOnXvfb {
 protected:
  void SetUp() override {
    WindowOnXvfb::SetUp();
    if (IsSkipped()) return;
    std::ofstream(folder_.path() / "a.csv", std::ios::binary) << recordingFrom(0);
    ASSERT_EQ(::mkfifo((folder_.path() / "b.csv").c_str(), 0600), 0);
    writer_ = ::open((folder_.path() / "b.csv").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer_, 0);
  }
  void TearDown() override {
    if (writer_ >= 0) ::close(writer_);
  }
  static std::string recordingFrom(int second) {
    std::vector<testing_support::RecordingLine> lines;
    for (int i = 0; i < 300; ++i)
      lines.push_back({testing_support::at2000(second + i), {1000 + i, 3000 - i}});
    return testing_support::recordingText(lines);
  }
  void write(const std::string& text) {
    ASSERT_EQ(::write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  Environment loadingEnvironment() const {
    Environment e = environment();
    e.set.push_back("ORVENKA_PROGRESS_AFTER_MS=0");
    return e;
  }
  // What the window shows while b.csv is waited for: a.csv's index whole.
  static std::vector<std::uint8_t> progressPicture() {
    app::view::Canvas c(640, 480);
    app::view::drawLoading(c, "Index f\x81r a.csv: 100 %", 1.0);
    return c.pixels;
  }

  TempFolder folder_{"window-loading"};
  int writer_ = -1;
};

TEST_F(WindowWhileLoading, TheWindowShowsTheIndexsProgressThenTheView) {
  // The view as --png draws it from the same recordings as files.
  TempFolder files("window-loading-png");
  std::ofstream(files.path() / "a.csv", std::ios::binary) << recordingFrom(0);
  std::ofstream(files.path() / "b.csv", std::ios::binary) << recordingFrom(400);
  const auto png = testing_support::runCommand(files.path(), "--view a.csv b.csv --png view.png");
  ASSERT_EQ(png.status, 0) << png.errors;
  const testing_support::Picture view = testing_support::readIndexedPng(files.path() / "view.png");
  ASSERT_EQ(view.width, 640);

  // b.csv's header first, so that the reading finds its writer there.
  write(testing_support::recordingHeader());
  WindowProgram program(folder_.path(), loadingEnvironment(), {}, {"--view", "a.csv", "b.csv"});
  ASSERT_TRUE(waitForWindow(server_.display(), program)) << program.errors();
  EXPECT_TRUE(waitForPicture(progressPicture(), program)) << program.errors();
  // The rest of b.csv and its end: the view comes.
  const std::string b = recordingFrom(400);
  write(b.substr(std::string(testing_support::recordingHeader()).size()));
  ::close(writer_);
  writer_ = -1;
  EXPECT_TRUE(waitForPicture(view.indices, program)) << program.errors();
  EXPECT_TRUE(fs::exists(folder_.path() / "a.index"));
  ::kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.waitForEnd(10));
  EXPECT_EQ(program.status(), 143);
  EXPECT_EQ(program.errors(), "");
}

// How a loading is ended: a key (xdotool's name) or, without one, SIGTERM.
struct LoadingEnd {
  const char* what;
  const char* key;
  int status;
};

// Each way on an X server of its own: a key the server hands on late (it may take the key after
// the window it was sent to is gone) never reaches another case's window.
class WindowWhileLoadingEnded : public WindowWhileLoading,
                                public testing::WithParamInterface<LoadingEnd> {};

TEST_P(WindowWhileLoadingEnded, EndsTheProgramWithOnlyWholeIndexes) {
  if (findOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  const LoadingEnd& c = GetParam();
  write(testing_support::recordingHeader());
  WindowProgram program(folder_.path(), loadingEnvironment(), {}, {"--view", "a.csv", "b.csv"});
  ASSERT_TRUE(waitForWindow(server_.display(), program)) << program.errors();
  ASSERT_TRUE(waitForPicture(progressPicture(), program))
      << "status " << program.status() << ", " << program.errors();
  std::string out;
  if (c.key) {
    // xdotool's status says nothing here: the window it sent the key to may be gone before it
    // is done with it.
    commandOutput("DISPLAY=" + server_.display() +
                      " xdotool search --name Orvenka windowfocus --sync key " + c.key + " 2>&1",
                  out);
  } else {
    ::kill(program.pid(), SIGTERM);
  }
  // It ends while the pipe's writer still waits.
  ASSERT_TRUE(program.waitForEnd(10)) << out;
  EXPECT_EQ(program.status(), c.status);
  EXPECT_EQ(program.errors(), "");
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_.path()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"a.csv", "a.index", "b.csv", "stderr.log", "stdout.log"}));
  // The index kept is whole: the next view takes it as it is (one made anew would take its
  // place under another inode).
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat((folder_.path() / "a.index").c_str(), &before), 0);
  const auto again = testing_support::runCommand(folder_.path(), "--view a.csv --png a.png");
  EXPECT_EQ(again.status, 0) << again.errors;
  ASSERT_EQ(::stat((folder_.path() / "a.index").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowWhileLoadingEnded,
                         testing::Values(LoadingEnd{"q", "q", 0}, LoadingEnd{"Esc", "Escape", 0},
                                         LoadingEnd{"SIGTERM", nullptr, 143}),
                         [](const testing::TestParamInfo<LoadingEnd>& named) {
                           return std::string(named.param.what);
                         });

}  // namespace

#endif
