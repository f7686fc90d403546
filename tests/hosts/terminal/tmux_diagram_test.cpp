// The diagram as cells in a real terminal emulator: tmux at 80 x 25 with TERM=xterm-256color
// runs the program; with 8 channels in unit "s" and the diagram open, the captured pane shows
// red on the rows of both warn lines and every trace colour, and every text as characters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/terminal/colours.h"
#include "platform/monitor_image.h"

#include "hosts/terminal/command_output.h"
#include "support/form_script.h"

namespace fs = std::filesystem;

namespace {

using terminal_testing::commandOutput;

// A tmux server on a socket in a folder of its own; whatever happens to the test, the server
// is killed and the folder removed when this goes.
class PrivateTmux {
 public:
  PrivateTmux() {
    dir_ = fs::temp_directory_path() / ("orvenka-tmux-cells-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~PrivateTmux() {
    tmux("kill-server 2>/dev/null");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  PrivateTmux(const PrivateTmux&) = delete;
  PrivateTmux& operator=(const PrivateTmux&) = delete;

  const fs::path& dir() const { return dir_; }
  std::string tmux(const std::string& args) {
    return commandOutput("LC_ALL=C.UTF-8 tmux -u -S '" + (dir_ / "socket").string() +
                         "' -f /dev/null " + args);
  }
  void keys(const std::string& keys) { tmux("send-keys -t t " + keys); }

 private:
  fs::path dir_;
};

// The foreground colours (xterm indices) of the visible, non-blank cells of each row of
// `capture-pane -e` output.
std::vector<std::set<int>> foregroundsByRow(const std::string& pane) {
  std::vector<std::set<int>> rows;
  std::istringstream in(pane);
  std::string line;
  while (std::getline(in, line)) {
    std::set<int> colours;
    int foreground = -1;
    std::size_t i = 0;
    while (i < line.size()) {
      if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> params;
        std::istringstream p(line.substr(i + 2, end - i - 2));
        std::string part;
        while (std::getline(p, part, ';'))
          params.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
        if (params.empty()) params.push_back(0);
        for (std::size_t k = 0; k < params.size(); ++k) {
          if (params[k] == 0 || params[k] == 39) {
            foreground = -1;
          } else if (params[k] == 38 && k + 2 < params.size() && params[k + 1] == 5) {
            foreground = params[k + 2];
            k += 2;
          } else if (params[k] >= 30 && params[k] <= 37) {
            foreground = params[k] - 30;
          } else if (params[k] >= 90 && params[k] <= 97) {
            foreground = params[k] - 90 + 8;
          }
        }
        i = end + 1;
        continue;
      }
      if (line[i] != ' ' && foreground >= 0) colours.insert(foreground);
      ++i;
    }
    rows.push_back(colours);
  }
  return rows;
}

bool haveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TEST(DiagramInTmux, EightTracesAndBothWarnLinesShowInTheirColours) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  PrivateTmux t;
  const std::string command = "cd '" + t.dir().string() + "' && TERM=xterm-256color '" +
                              ORVENKA_BINARY + "' --converter sim; sleep 60";
  t.tmux("new-session -d -x 80 -y 25 -s t \"" + command + "\"");
  // The options form: 8 channels (row 8) in unit "s" (row 11); the other rows and the save
  // question keep their values.
  const auto send = [&](const std::string& keys) { t.keys(keys); };
  testing_support::typeFormWalk(testing_support::formWalk({{8, "8"}, {11, "s"}}), send, send);
  t.keys("M-g");
  t.keys("M-e");
  const auto xterm = [](int dosColour) {
    return hosts::xterm256Of(platform::kVgaPalette[static_cast<std::size_t>(dosColour)]);
  };
  constexpr int kTraceColours[] = {9, 10, 11, 12, 13, 2, 3, 14};
  // The plot's rows (row 1 holds the legend, whose "K1" to "K8" show the same colours): the
  // colours in them.
  const auto plotColours = [](const std::vector<std::set<int>>& byRow) {
    std::set<int> all;
    for (std::size_t row = 2; row <= 23 && row < byRow.size(); ++row)
      all.insert(byRow[row].begin(), byRow[row].end());
    return all;
  };
  // The run until every channel's trace is drawn, however slowly the samples come.
  std::string pane;
  std::vector<std::set<int>> rows;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pane = t.tmux("capture-pane -e -p -t t");
    rows = foregroundsByRow(pane);
    const std::set<int> all = plotColours(rows);
    bool everyTrace = true;
    for (const int colour : kTraceColours)
      everyTrace = everyTrace && all.count(xterm(colour)) > 0;
    if (everyTrace) break;
  } while (std::chrono::steady_clock::now() < end);
  ASSERT_GE(rows.size(), 25u) << pane;
  // The warn lines at 1.0 V (y 250) and 1.45 V (y 160) lie in braille rows 13 and 8 of the
  // 66 x 25 cells (4 dots a row, 4.8 pixels a dot).
  for (const int row : {8, 13})
    EXPECT_EQ(rows[static_cast<std::size_t>(row)].count(xterm(4)), 1u) << "row " << row << "\n"
                                                                       << pane;
  // The traces themselves, in the plot's rows: row 1 holds the legend, whose "K1" to "K8" show
  // the same colours.
  const std::set<int> all = plotColours(rows);
  for (const int traceColour : kTraceColours) {
    EXPECT_EQ(all.count(xterm(traceColour)), 1u) << "trace colour " << traceColour << "\n" << pane;
    EXPECT_EQ(rows[1].count(xterm(traceColour)), 1u) << "legend colour " << traceColour;
  }
  // Every text as characters: the menu bar's words, the legend's labels, the status line, and
  // the axis's numbers in a row of their own.
  std::vector<std::string> lines;
  {
    std::istringstream in(t.tmux("capture-pane -p -t t"));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 25u);
  for (const char* word : {"Datei", "Option", "Stop", "Analog", "Info"})
    EXPECT_NE(lines[0].find(word), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("K1K2K3K4K5K6K7K8"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("Meßobjekt:"), std::string::npos) << lines[1];
  int status = -1;
  int numbers = -1;
  for (int row = 0; row < 25; ++row) {
    const std::string& line = lines[static_cast<std::size_t>(row)];
    if (line.find("Zeit:") != std::string::npos) status = row;
    if (line.find('1') != std::string::npos && line.find('5') > line.find('1') &&
        line.find('9') > line.find('5') && line.find("Zeit:") == std::string::npos)
      numbers = row;
  }
  ASSERT_GE(status, 0) << pane;
  EXPECT_GE(numbers, 0) << pane;
  EXPECT_NE(numbers, status);
  const std::string& statusLine = lines[static_cast<std::size_t>(status)];
  EXPECT_NE(statusLine.find("Start:"), std::string::npos) << statusLine;
  EXPECT_NE(statusLine.find("Nr:"), std::string::npos) << statusLine;
  EXPECT_NE(statusLine.find("t in sec"), std::string::npos) << statusLine;
  t.keys("M-x");
}

}  // namespace
