// The terminal host through a real terminal emulator: tmux runs the program, types keys, and
// its pane must show what the headless host shows for the same keys; at the end the terminal
// is back as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/options_file.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace fs = std::filesystem;

namespace {

using testing_support::haveTmux;
using testing_support::readFile;
using testing_support::Tmux;
using testing_support::trimmedScreen;

// Unit "h" starts a run at the next full minute: stay clear of one, so that the real clock
// and the virtual one agree on whether a minute has begun during the test.
void keepClearOfMinuteChange() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  if (local.tm_sec > 45) std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));
}

struct Screens {
  std::vector<std::string> text;  // trailing blanks removed, as tmux shows them
};

// The headless host's text snapshots after each step of the same keys.
Screens headlessScreens(const fs::path& dir, const std::string& script, int count) {
  std::ofstream(dir / "keys.script") << script;
  const std::string command = "cd '" + dir.string() + "' && '" + ORVENKA_BINARY +
                              "' --display headless --converter none --script keys.script "
                              ">/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  Screens s;
  for (int i = 0; i < count; ++i) {
    s.text.push_back(trimmedScreen(readFile(dir / ("s" + std::to_string(i) + ".txt"))));
  }
  return s;
}

class TerminalInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    dir_ = fs::temp_directory_path() / ("orvenka-tmux-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts the program in the pane; the shell then reports its exit status and the tty's
  // modes. The commands come from a file the shell reads, so the pane shows the reports only
  // once they are made.
  void startProgram(Tmux& t, const std::string& environment = "") {
    const fs::path commands = dir_ / "run.sh";
    std::ofstream(commands) << environment << "'" << ORVENKA_BINARY << "' --converter none\n"
                            << "echo \"EXIT=$?\"\n"
                            << "stty -a | tr ' ;' '\\n\\n' | grep -qx echo && echo ECHO=on\n"
                            << "stty -a | tr ' ;' '\\n\\n' | grep -qx icanon && echo ICANON=on\n";
    t.type(". " + commands.string());
    t.keys("Enter");
  }

  void expectRestored(Tmux& t, const std::string& exitText) {
    const std::string after = t.waitFor("ICANON=on", true);
    EXPECT_NE(after.find(exitText), std::string::npos) << after;
    EXPECT_NE(after.find("ECHO=on"), std::string::npos) << after;
    EXPECT_EQ(t.format("#{alternate_on}"), "0");
  }

  fs::path dir_;
};

// Every test's tmux server ends with its scope, and takes its socket with it, also when the
// scope is left by a failure.
TEST_F(TerminalInTmux, TheServerAndItsSocketAreGoneAfterItsScope) {
  fs::path socket;
  pid_t server = 0;
  try {
    Tmux t;
    socket = t.socket();
    server = static_cast<pid_t>(std::atol(t.format("#{pid}").c_str()));
    ASSERT_TRUE(fs::exists(socket));
    ASSERT_GT(server, 0);
    throw std::runtime_error("a failing test");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(fs::exists(socket.parent_path())) << socket;
  // The server has gone (its pid may stay a zombie of nobody's for a moment).
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ::kill(server, 0) != 0 ||
           readFile("/proc/" + std::to_string(server) + "/stat").find(") Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "tmux server " << server;
}

TEST_F(TerminalInTmux, ThePaneShowsWhatTheHeadlessHostShowsForTheSameKeys) {
  keepClearOfMinuteChange();
  const Screens expected = headlessScreens(dir_,
                                           "snapshot s0\n"
                                           "key alt-d\nsnapshot s1\n"
                                           "key esc\nsnapshot s2\n"
                                           "key alt-s\nsnapshot s3\n"
                                           "key alt-e\nwait 1s\nsnapshot s4\n"
                                           "key alt-x\n",
                                           5);
  Tmux t;
  startProgram(t);
  EXPECT_EQ(t.waitFor(expected.text[0]), expected.text[0]) << "start screen";
  EXPECT_EQ(t.format("#{alternate_on}"), "1");
  t.keys("M-d");
  EXPECT_EQ(t.waitFor(expected.text[1]), expected.text[1]) << "Alt-D";
  t.keys("Escape");
  EXPECT_EQ(t.waitFor(expected.text[2]), expected.text[2]) << "Esc";
  t.keys("M-s");
  EXPECT_EQ(t.waitFor(expected.text[3]), expected.text[3]) << "Alt-S";
  t.keys("M-e");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(t.waitFor(expected.text[4]), expected.text[4]) << "Alt-E and a second";
  t.keys("M-x");
  expectRestored(t, "EXIT=0");
}

// Alt-X ends with status 0 at every colour depth of the terminal, and an unknown terminal with
// status 2, under the sanitizers too: ncurses keeps its colour pairs and the setup of a failed
// start to the end of the process (the asan preset's LeakSanitizer suppressions name them).
TEST_F(TerminalInTmux, TheDocumentedExitStatusAtEveryColourDepth) {
  struct Case {
    const char* term;
    const char* exitText;
  };
  const Case cases[] = {
      {"linux", "EXIT=0"},  {"xterm", "EXIT=0"}, {"xterm-256color", "EXIT=0"},
      {"screen", "EXIT=0"}, {"vt100", "EXIT=0"}, {"orvenka-unbekannt", "EXIT=2"},
  };
  for (const Case& c : cases) {
    Tmux t;
    startProgram(t, std::string("TERM=") + c.term + " ");
    if (std::string(c.exitText) == "EXIT=0") {
      EXPECT_NE(t.waitFor("Alt-X = ENDE", true).find("Alt-X = ENDE"), std::string::npos) << c.term;
      t.keys("M-x");
    }
    const std::string after = t.waitFor("ICANON=on", true);
    EXPECT_NE(after.find(c.exitText), std::string::npos) << c.term << "\n" << after;
  }
}

TEST_F(TerminalInTmux, ASmallTerminalShowsANoticeAndResizingRedraws) {
  const Screens expected = headlessScreens(dir_, "snapshot s0\nkey alt-x\n", 1);
  Tmux t;
  startProgram(t);
  EXPECT_EQ(t.waitFor(expected.text[0]), expected.text[0]) << "start screen";
  t.tmux("resize-window -t t -x 60 -y 20");
  const std::string notice = t.waitFor("braucht 80 × 25 Zeichen, hier sind es 60 × 20", true);
  EXPECT_NE(notice.find("braucht 80 × 25 Zeichen, hier sind es 60 × 20"), std::string::npos)
      << notice;
  t.tmux("resize-window -t t -x 80 -y 25");
  EXPECT_EQ(t.waitFor(expected.text[0]), expected.text[0]) << "after the resize";
  t.keys("M-x");
  expectRestored(t, "EXIT=0");
}

TEST_F(TerminalInTmux, CtrlZGivesTheShellTheTerminalAndFgRepaintsTheScreen) {
  const Screens expected =
      headlessScreens(dir_, "key alt-d\nsnapshot s0\nkey esc\nsnapshot s1\nkey alt-x\n", 2);
  // Typed at the prompt (a sourced script would go on with its next line once the program
  // stops); the reports come from a file afterwards.
  const fs::path reports = dir_ / "reports.sh";
  std::ofstream(reports) << "echo \"EXIT=$?\"\n"
                         << "stty -a | tr ' ;' '\\n\\n' | grep -qx echo && echo ECHO=on\n"
                         << "stty -a | tr ' ;' '\\n\\n' | grep -qx icanon && echo ICANON=on\n";
  Tmux t;
  t.type(std::string("'") + ORVENKA_BINARY + "' --converter none");
  t.keys("Enter");
  EXPECT_NE(t.waitFor("Alt-X = ENDE", true).find("Alt-X = ENDE"), std::string::npos);
  t.keys("M-d");
  EXPECT_EQ(t.waitFor(expected.text[0]), expected.text[0]) << "Alt-D";
  t.keys("C-z");
  const std::string stopped = t.waitFor("Stopped", true);
  EXPECT_NE(stopped.find("Stopped"), std::string::npos) << stopped;
  EXPECT_EQ(t.format("#{alternate_on}"), "0");
  t.type("fg");
  t.keys("Enter");
  EXPECT_EQ(t.waitFor(expected.text[0]), expected.text[0]) << "after fg";
  EXPECT_EQ(t.format("#{alternate_on}"), "1");
  t.keys("Escape");
  EXPECT_EQ(t.waitFor(expected.text[1]), expected.text[1]) << "Esc after fg";
  t.keys("M-x");
  for (int i = 0; i < 200 && t.format("#{alternate_on}") != "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  t.type(". " + reports.string());
  t.keys("Enter");
  expectRestored(t, "EXIT=0");
}

TEST_F(TerminalInTmux, CtrlCAndSignalsEndTheProgramWithTheTerminalRestored) {
  struct Case {
    const char* how;
    int signalNumber;  // 0: Ctrl-C typed
    const char* exitText;
  };
  const Case cases[] = {
      {"Ctrl-C", 0, "EXIT=130"},
      {"SIGTERM", SIGTERM, "EXIT=143"},
      {"SIGHUP", SIGHUP, "EXIT=129"},
  };
  for (const Case& c : cases) {
    Tmux t;
    startProgram(t);
    EXPECT_NE(t.waitFor("Alt-X = ENDE", true).find("Alt-X = ENDE"), std::string::npos) << c.how;
    if (c.signalNumber == 0) {
      t.keys("C-c");
    } else {
      const pid_t pid = t.programPid();
      ASSERT_GT(pid, 0) << c.how;
      ::kill(pid, c.signalNumber);
    }
    expectRestored(t, c.exitText);
  }
}

}  // namespace

namespace {

TEST_F(TerminalInTmux, AnAlarmRingsAndShowsInTheTitleNeverInTheCells) {
  // Unit "s" from an options file, so the run starts at the next hundredth; channel 1 stays
  // below the lower warn level (1.00 V): one alarm.
  Settings s = testing_support::defaultSettings();
  s.xUnit = "s";
  testing_support::writeOptionsFileOf(dir_ / "s.opt", s);
  Tmux t;
  t.tmux("set -g bell-action any");
  t.type("'" + std::string(ORVENKA_BINARY) + "' --alarm --options " + (dir_ / "s.opt").string() +
         " --sim 1=const:0.5");
  t.keys("Enter");
  EXPECT_NE(t.waitFor("Alt-X = ENDE", true).find("Alt-X = ENDE"), std::string::npos);
  const std::string before = t.format("#{pane_title}");
  EXPECT_EQ(before.find("Alarm"), std::string::npos) << before;
  t.keys("M-e");
  std::string title;
  for (int i = 0; i < 200; ++i) {
    title = t.format("#{pane_title}");
    if (title.find("Alarm") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(title.substr(0, 35), "Orvenka: Alarm Kanal 1: 0.49976 V u") << title;
  EXPECT_NE(title.find("unter Warnwert min 1 V"), std::string::npos) << title;
  // The screen shows the readout, never the alarm.
  const std::string screen = t.waitFor("Kanal1: 0.4997556207 Volt", true);
  EXPECT_NE(screen.find("Kanal1: 0.4997556207 Volt"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Alarm"), std::string::npos) << screen;
  t.keys("M-x");
}

}  // namespace
