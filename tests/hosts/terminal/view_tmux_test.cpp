// The viewer in a real terminal emulator: tmux at 80 x 25 shows a recording laid out in cells,
// with the object name, the legend, the span, the time axis and the values as text.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/program_run.h"
#include "support/recording_lines.h"
#include "support/tmux_session.h"

namespace {

using testing_support::at2000;

TEST(ViewInTmux, TheTimeAxisAndTheLegendAreText) {
  if (!testing_support::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const testing_support::TempFolder folder("view-tmux");
  std::vector<testing_support::RecordingLine> lines;
  for (int i = 0; i < 3600; ++i)
    lines.push_back({at2000(i), {1000 + i / 10, 1500}});
  std::ofstream(folder.path() / "rec.csv", std::ios::binary)
      << testing_support::recordingText(lines);
  testing_support::Tmux t;
  t.type("cd '" + folder.path().string() +
         "' && TERM=xterm-256color '" ORVENKA_BINARY
         "' --view rec.csv --graphics cells; echo Ende $?");
  t.keys("Enter");
  // The key line is the last row the frame draws.
  t.waitFor("Zoom", true);
  const std::string pane = t.pane();
  EXPECT_NE(pane.find("Meßobjekt: Akku 700mAh"), std::string::npos) << pane;
  EXPECT_NE(pane.find("K1 K2"), std::string::npos) << pane;
  EXPECT_NE(pane.find("01.01.2000 10:00:00 - 01.01.2000 10:59:59  3600 Messungen"),
            std::string::npos)
      << pane;
  // Ticks every ten minutes, 12 cells (24 dots of the plot's 144) apart.
  EXPECT_NE(pane.find("10:00       10:10       10:20       10:30       10:40       10:50"),
            std::string::npos)
      << pane;
  // The cursor in the middle: the sample in the middle of the plot's column 72 (25 s wide).
  EXPECT_NE(pane.find("Cursor 01.01.2000 10:30:12.00"), std::string::npos) << pane;
  EXPECT_NE(pane.find("K1 1.4431 K2 1.8328"), std::string::npos) << pane;
  // A larger window gets the layout of its size: the plot 184 dot columns across, the key line
  // in its last row, the cursor where it was across the plot.
  t.tmux("resize-window -t t -x 100 -y 30");
  // The cursor's sample in the middle of its column of 19.6 s, the key line in row 30: a
  // bounded wait for the whole new frame.
  const auto rowsOf = [](const std::string& screen) {
    std::istringstream in(screen);
    std::vector<std::string> shown;
    for (std::string row; std::getline(in, row);)
      shown.push_back(row);
    return shown;
  };
  const auto laidOut = [&](const std::string& screen) {
    const std::vector<std::string> shown = rowsOf(screen);
    return screen.find("Cursor 01.01.2000 10:30:09.00") != std::string::npos &&
           shown.size() == 30 && shown[29].rfind("←→ Bild↑↓ +- Zoom", 0) == 0;
  };
  std::string larger = t.pane();
  for (int k = 0; k < 500 && !laidOut(larger); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    larger = t.tmux("capture-pane -p -t t");
  }
  EXPECT_TRUE(laidOut(larger)) << larger;
  t.keys("q");
  EXPECT_NE(t.waitFor("Ende 0", true).find("Ende 0"), std::string::npos);
}

}  // namespace
