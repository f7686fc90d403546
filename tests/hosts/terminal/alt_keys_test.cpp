// Alt keys in a stock xterm: the program sets metaSendsEscape at the start (so Alt-G comes as
// ESC g, not as the UTF-8 character of the meta byte) and puts it back on every way out. A real
// xterm on a private X server, typed at by xdotool; the sequences on a pseudo terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/terminal/curses_screen.h"
#include "hosts/terminal/program_on_pty.h"
#include "hosts/window/xvfb_server.h"
#include "support/program_run.h"

namespace {

using terminal_testing::ProgramOnPty;

TEST(AltKeys, MetaSendsEscapeIsSetBeforeTheFirstScreenAndPutBackOnEveryWayOut) {
  const std::string on = hosts::kMetaSendsEscapeOn;
  const std::string back = hosts::kMetaSendsEscapeBack;
  struct Case {
    const char* what;
    int signal;  // 0: Alt-X
  };
  const Case cases[] = {{"Alt-X", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const Case& c : cases) {
    ProgramOnPty p(80, 25);
    ASSERT_TRUE(p.started()) << c.what;
    ASSERT_TRUE(p.readUntil("Alt-X = ENDE")) << c.what;
    const std::size_t set = p.output().find(on);
    ASSERT_NE(set, std::string::npos) << c.what;
    EXPECT_LT(set, p.output().find("Alt-X = ENDE")) << c.what;
    if (c.signal == 0) {
      EXPECT_EQ(p.quit(), 0) << c.what;
    } else {
      p.signal(c.signal);
      EXPECT_TRUE(p.readUntil("\033[?1049l")) << c.what;
      EXPECT_EQ(p.wait(), 128 + c.signal) << c.what;
    }
    EXPECT_TRUE(p.readUntil(back, set)) << c.what;
  }
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits up to 10 seconds for `file` to hold `text`.
bool waitFor(const std::filesystem::path& file, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    if (contents(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(AltKeys, AStockXtermSendsAltGAndAltXAsCommands) {
  for (const char* tool : {"xterm", "xdotool", "script"}) {
    if (testing_support::findOnPath(tool).empty()) GTEST_SKIP() << tool << " is not installed";
  }
  testing_support::XvfbServer x("1024x768x24");
  if (!x.running()) GTEST_SKIP() << x.reason();
  const testing_support::TempFolder folder("alt-keys");
  const std::filesystem::path log = folder.path() / "typescript";
  const std::filesystem::path status = folder.path() / "status";
  // The program inside script(1), which keeps what it writes; its exit status in a file.
  const std::string command = "script -q -f -e -c '" + std::string(ORVENKA_BINARY) +
                              " --converter none' " + log.string() + "; echo $? > " +
                              status.string();
  const pid_t xterm = ::fork();
  if (xterm == 0) {
    setenv("DISPLAY", x.display().c_str(), 1);
    // xterm's defaults: no resources of the user, a UTF-8 locale.
    setenv("XENVIRONMENT", "/dev/null", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");
    unsetenv("ORVENKA_GRAPHICS");
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execlp("xterm", "xterm", "-name", "xterm", "-geometry", "80x25", "-e", "sh", "-c",
             command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(xterm, 0);
  const auto stopXterm = [xterm] {
    if (waitpid(xterm, nullptr, WNOHANG) == 0) {
      ::kill(xterm, SIGKILL);
      waitpid(xterm, nullptr, 0);
    }
  };
  ASSERT_TRUE(waitFor(log, "Alt-X = ENDE")) << "the program did not start in xterm";
  std::string window =
      testing_support::outputOn({"xdotool", "search", "--sync", "--class", "xterm"}, x.display());
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty());
  testing_support::outputOn({"xdotool", "windowfocus", "--sync", window}, x.display());
  // Alt-G opens the diagram: the program asks the terminal what it draws.
  testing_support::outputOn({"xdotool", "key", "alt+g"}, x.display());
  EXPECT_TRUE(waitFor(log, "\033[16t")) << "Alt-G did not open the diagram";
  // Alt-X ends the program.
  testing_support::outputOn({"xdotool", "key", "alt+x"}, x.display());
  const bool ended = waitFor(status, "\n");
  stopXterm();
  ASSERT_TRUE(ended) << "Alt-X did not end the program";
  EXPECT_EQ(contents(status), "0\n");
  EXPECT_NE(contents(log).find(hosts::kMetaSendsEscapeBack), std::string::npos);
}

}  // namespace
