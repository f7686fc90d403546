// The recorder's index killed with the recorder: SIGKILL round after round while a service
// records, started again each time. After every round the index beside the recording is whole
// and matches the recording's first lines (or is made anew), and the view through it is the
// view of the lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "app/recording/recording_index.h"
#include "app/view/view_recording.h"
#include "support/program_run.h"
#include "support/service_process.h"

namespace fs = std::filesystem;

namespace {

std::size_t lineCount(const fs::path& path) {
  const std::string text = testing_support::readFile(path);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RecordingIndexKill, ARecorderKilledLeavesAnIndexOfItsLines) {
  const testing_support::TempFolder folder("index-kill");
  const fs::path& dir = folder.path();
  const std::string csv = (dir / "run.csv").string();
  testing_support::writeServiceOptions(dir / "run.opt", "s", 3);
  std::uint64_t indexed = 0;  // the most lines an index held after a kill
  for (int round = 0; round < 4; ++round) {
    const std::size_t before = fs::exists(csv) ? lineCount(csv) : 0;
    testing_support::ServiceProcess service(dir, "", "--service --record run.csv");
    // Some 150 samples and a few of the writer's syncs (every 250 ms), then the kill at any
    // moment: before the index's first commit of its own (after half a minute), after the one
    // of its start that takes the lines of the round before.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lineCount(csv) < before + 150 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 37));
    ASSERT_TRUE(WIFSIGNALED(service.stop(SIGKILL))) << round;
    app::IndexView index;
    std::string why;
    ASSERT_TRUE(index.openFile(app::indexPathOf(csv), 0, why)) << round << ": " << why;
    EXPECT_LE(index.fingerprint().covered, fs::file_size(csv)) << round;
    // Continued, not given up, after a kill before its first commit: it holds the lines of the
    // rounds before.
    EXPECT_GE(index.counts().lines, std::max<std::size_t>(before, 1)) << round;
    indexed = std::max<std::uint64_t>(indexed, index.counts().lines);
    app::view::ViewRecording lines, viewed;
    std::string error;
    app::view::LoadOptions inMemory;
    inMemory.keepIndex = false;
    ASSERT_TRUE(app::view::loadRecording(csv, lines, error, inMemory)) << error;
    ASSERT_TRUE(app::view::loadRecording(csv, viewed, error, app::view::LoadOptions{})) << error;
    ASSERT_EQ(viewed.size(), lines.size()) << round;
    EXPECT_EQ(viewed.lines, lines.lines) << round;
    EXPECT_EQ(viewed.warnings, lines.warnings) << round;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(viewed.times[i], lines.times[i]) << round << " sample " << i;
      ASSERT_EQ(viewed.value(i, 0), lines.value(i, 0)) << round << " sample " << i;
      ASSERT_EQ(viewed.offsetAt(i), lines.offsetAt(i)) << round << " sample " << i;
    }
  }
  // The recorder wrote the index itself: it held lines, not the header alone.
  EXPECT_GT(indexed, 100u);
}

}  // namespace
