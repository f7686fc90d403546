// Following a growing recording: lines appended while the view is open are drawn at the next
// look, and the whole recording stays in view.
#include <gtest/gtest.h>

#include <fstream>

#include "app/view/view_run.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/script.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

namespace {

using testing_support::at2000;
using testing_support::RecordingLine;

class ViewFollowTest : public testing_support::MachineTest {};

// Whether channel 1's colour is lit in row `y` between columns x0 and x1.
bool litInRow(int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) {
    if (platform::machine().surface.pixel(x, y) == 9) return true;
  }
  return false;
}

TEST_F(ViewFollowTest, LinesAppendedWhileViewedAreDrawn) {
  // The whole recording, and a view zoomed in at its end: both keep the end in view.
  for (const char* keys : {"", "key end + +\n"}) {
    const testing_support::TempFolder folder("view-follow");
    const std::string path = (folder.path() / "rec.csv").string();
    std::vector<RecordingLine> lines;
    for (int i = 0; i < 600; ++i)
      lines.push_back({at2000(i), {1000}});
    std::ofstream(path, std::ios::binary) << testing_support::recordingText(lines);
    app::view::ViewData d;
    ASSERT_TRUE(app::view::openRecording(path, "", d));

    // Rows of 1000 and 1400 quarter counts in the 640 x 480 view (Y axis 0 ... 2 V).
    const int flat = 380 - 198, high = 380 - 277;
    bool flatBefore = false, highBefore = true, highAfter = false, flatAfter = false;
    hosts::Script script;
    std::string error;
    ASSERT_TRUE(hosts::parseScript(std::string(keys) + "snapshot before\nwait 1s\nsnapshot after\n",
                                   script, error));
    hosts::HeadlessHost host({}, std::move(script));
    host.setSnapshotHandler([&](std::string_view name) {
      if (name == "before") {
        flatBefore = litInRow(flat, 48, 631);
        highBefore = litInRow(high, 48, 631);
        // The recorder appends a minute more, the last line without its end yet.
        std::ofstream out(path, std::ios::app | std::ios::binary);
        for (int i = 600; i < 660; ++i)
          out << testing_support::recordingLine({at2000(i), {1400}}, i);
        out << "2000-01-01T10:11:00.00,1,660,1.71";
      } else {
        flatAfter = litInRow(flat, 48, 100);
        highAfter = litInRow(high, 560, 631);
      }
    });
    host.start();
    EXPECT_EQ(app::view::runView(host, d), 0);
    EXPECT_TRUE(flatBefore) << keys;
    EXPECT_FALSE(highBefore) << keys;
    EXPECT_TRUE(highAfter) << keys << "the new samples at the end of the view";
    // The whole view still begins with the first samples, the zoomed one ends a minute later
    // with those before them.
    EXPECT_TRUE(flatAfter) << keys;
    EXPECT_EQ(d.rec.size(), 660u);
    EXPECT_EQ(d.rec.skipped, 0u);
  }
}

}  // namespace
