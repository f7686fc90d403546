// The viewer's mouse in a real terminal emulator: tmux at 80 x 25, xterm's SGR mouse reports
// typed into the pane set the cursor and zoom around the pointer, and the mouse reports are on
// only while the viewer runs: off again after q, Alt-X, SIGTERM and a fatal signal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/program_run.h"
#include "support/recording_lines.h"
#include "support/tmux_session.h"

namespace {

using testing_support::at2000;

class ViewMouse : public testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::vector<testing_support::RecordingLine> lines;
    for (int i = 0; i < 3600; ++i)
      lines.push_back({at2000(i), {1000 + i / 10, 1500}});
    std::ofstream(folder_.path() / "rec.csv", std::ios::binary)
        << testing_support::recordingText(lines);
  }

  // Starts the viewer in the pane and waits for its key line.
  // Sourced, so that the viewer is the shell's own child (the one a signal is sent to).
  void startViewer(testing_support::Tmux& t, const std::string& term = "xterm-256color") {
    const std::filesystem::path commands = folder_.path() / "run.sh";
    std::ofstream(commands) << "cd '" << folder_.path().string() << "'\n"
                            << "TERM=" << term
                            << " '" ORVENKA_BINARY "' --view rec.csv --graphics cells\n"
                            << "echo \"Ende $?\" | tee status\n";
    t.type(". " + commands.string());
    t.keys("Enter");
    t.waitFor("Zoom", true);
  }

  // The line of the pane that begins with `start`, or empty.
  static std::string lineWith(const std::string& pane, const std::string& start) {
    const std::size_t at = pane.find(start);
    if (at == std::string::npos) return {};
    return pane.substr(at, pane.find('\n', at) - at);
  }

  // An xterm SGR mouse report of button code `code` at cell (`column`, `row`) from 1.
  static std::string report(int code, int column, int row, char end = 'M') {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" +
           std::to_string(row) + end;
  }

  testing_support::TempFolder folder_{"view-mouse"};
};

TEST_F(ViewMouse, AClickSetsTheCursorAndTheWheelZoomsAroundThePointer) {
  testing_support::Tmux t;
  startViewer(t);
  EXPECT_EQ(t.format("#{mouse_sgr_flag}"), "1");
  EXPECT_EQ(t.format("#{mouse_button_flag}"), "1");
  const std::string before = lineWith(t.pane(), "Cursor ");
  ASSERT_FALSE(before.empty()) << t.pane();
  // A click near the plot's left edge: the cursor goes to the start of the hour. The plot
  // starts at the ninth cell, two dots a cell; column 10 is its dot column 3 of 144, 25 s each.
  t.type(report(0, 10, 12) + report(0, 10, 12, 'm'));
  const std::string clicked = lineWith(t.waitFor("Cursor 01.01.2000 10:01", true), "Cursor ");
  EXPECT_NE(clicked, before);
  // The wheel up over the right half (column 62 is the plot's dot column 107, 10:44:35): the
  // view halves around the pointer's time, from about 10:22 to 10:52, so the time axis has
  // ticks of five minutes and the start of the hour is gone.
  const std::string whole = t.pane();
  ASSERT_NE(whole.find("10:00       10:10"), std::string::npos) << whole;
  t.type(report(64, 62, 12));
  const std::string zoomed = t.waitFor("10:25", true);
  EXPECT_NE(zoomed.find("10:25"), std::string::npos) << zoomed;
  EXPECT_NE(zoomed.find("10:50"), std::string::npos) << zoomed;
  EXPECT_EQ(zoomed.find("10:10"), std::string::npos) << zoomed;
  // A right click puts the second cursor: the readout shows both.
  t.type(report(2, 30, 12) + report(2, 30, 12, 'm'));
  EXPECT_NE(t.waitFor("dt ", true).find("A 01.01.2000"), std::string::npos) << t.pane();
  t.keys("q");
  t.waitFor("Ende 0", true);
  EXPECT_EQ(t.format("#{mouse_sgr_flag}"), "0");
  EXPECT_EQ(t.format("#{mouse_button_flag}"), "0");
}

// Every end gives the terminal back without mouse reports: q, Alt-X, SIGTERM, and a fatal
// signal (SIGABRT, as std::terminate raises it).
TEST_F(ViewMouse, TheReportsAreOffAfterEveryEnd) {
  const struct {
    const char* name;
    const char* keys;  // tmux key names, or empty
    int signal;        // else the signal sent to the viewer
    const char* status;
  } ends[] = {
      {"q", "q", 0, "Ende 0"},
      {"Alt-X", "M-x", 0, "Ende 0"},
      {"SIGTERM", "", SIGTERM, "Ende 143"},
      {"SIGABRT", "", SIGABRT, "Ende 134"},
  };
  for (const auto& end : ends) {
    std::filesystem::remove(folder_.path() / "status");
    testing_support::Tmux t;
    startViewer(t);
    ASSERT_EQ(t.format("#{mouse_sgr_flag}"), "1") << end.name;
    if (end.signal != 0) {
      const pid_t pid = t.programPid();
      ASSERT_GT(pid, 0) << end.name;
      ::kill(pid, end.signal);
    } else {
      t.keys(end.keys);
    }
    // A fatal signal leaves the screen as it was (no curses ends it): the shell's line may
    // stand anywhere, so the status is read from the shell's file (a bounded wait for it).
    const std::filesystem::path status = folder_.path() / "status";
    for (int k = 0; k < 500 && testing_support::readFile(status).empty(); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testing_support::readFile(folder_.path() / "status"), std::string(end.status) + "\n")
        << end.name;
    EXPECT_EQ(t.format("#{mouse_sgr_flag}"), "0") << end.name;
    EXPECT_EQ(t.format("#{mouse_button_flag}"), "0") << end.name;
    EXPECT_EQ(t.format("#{mouse_any_flag}"), "0") << end.name;
  }
}

}  // namespace

// A terminal whose description has no mouse (terminfo without kmous, as vt100) is not asked
// for reports: the viewer works by its keys alone.
TEST_F(ViewMouse, ATerminalWithoutAMouseIsNotAskedForReports) {
  testing_support::Tmux t;
  startViewer(t, "vt100");
  EXPECT_NE(t.pane().find("Zoom"), std::string::npos) << t.pane();
  EXPECT_EQ(t.format("#{mouse_sgr_flag}"), "0");
  EXPECT_EQ(t.format("#{mouse_button_flag}"), "0");
  t.keys("q");
  EXPECT_NE(t.waitFor("Ende 0", true).find("Ende 0"), std::string::npos) << t.pane();
}
