// The service killed with SIGKILL and started again on one recording, round after round, as a
// service manager restarts it after a crash: every line whole, every run readable, the
// downtime a gap, nothing lost but the samples of the downtime.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/service_process.h"

namespace fs = std::filesystem;

namespace {

using testing_support::csvFields;
using testing_support::linesOf;

// Lines of the file now (its line ends).
std::size_t lineCount(const fs::path& path) {
  const std::string text = testing_support::readFile(path);
  std::size_t n = 0;
  for (const char c : text)
    n += c == '\n';
  return n;
}

// Waits at most 20 s until `path` has more than `lines` lines; false when it did not.
bool waitForLines(const fs::path& path, std::size_t lines) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (lineCount(path) <= lines) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(ServiceRestart, TwentyKillsOnOneRecordingLoseOnlyTheDowntime) {
  const testing_support::TempFolder folder("service-restart");
  const fs::path& dir = folder.path();
  // A sample every hundredth (unit "s"), two channels.
  testing_support::writeServiceOptions(dir / "run.opt", "s", 2);
  constexpr int kRounds = 20;
  std::size_t lines = 0;
  for (int round = 0; round < kRounds; ++round) {
    testing_support::ServiceProcess service(dir, "", "--service --record run.csv");
    // The header and the first new line, then a few more, and the end that no one sees.
    ASSERT_TRUE(waitForLines(dir / "run.csv", lines + (round == 0 ? 1 : 0) + 5)) << round;
    const int status = service.stop(SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status)) << round;
    lines = lineCount(dir / "run.csv");
  }
  const std::string text = testing_support::readFile(dir / "run.csv");
  ASSERT_EQ(text.back(), '\n');
  const std::vector<std::string> recorded = linesOf(text);
  // Every line whole; each round one run from Dg 1, Nr 0, its numbers without a hole, and the
  // time after the downtime later than the last line before it.
  int runs = 0;
  long number = -1;
  std::string lastTime;
  for (std::size_t k = 1; k < recorded.size(); ++k) {
    const std::vector<std::string> f = csvFields(recorded[k]);
    ASSERT_EQ(f.size(), 11u) << "line " << k + 1 << ": " << recorded[k];
    ASSERT_FALSE(f[4].empty()) << recorded[k];
    const long nr = std::stol(f[2]);
    if (f[1] == "1" && nr == 0) {
      ++runs;
      EXPECT_GE(f[0], lastTime) << "line " << k + 1;
    } else {
      EXPECT_EQ(nr, number + 1) << "line " << k + 1;
    }
    number = nr;
    lastTime = f[0];
  }
  EXPECT_EQ(runs, kRounds);
  // The service's list: one start, then a restart after an abort each round.
  const std::vector<std::string> events =
      linesOf(testing_support::readFile(dir / "run.service.csv"));
  ASSERT_EQ(events.size(), 1u + kRounds);
  EXPECT_TRUE(events[1].ends_with(",Start"));
  for (int round = 1; round < kRounds; ++round)
    EXPECT_TRUE(events[static_cast<std::size_t>(round) + 1].ends_with(",Neustart nach Abbruch"))
        << events[static_cast<std::size_t>(round) + 1];
  // Read back whole, without a line skipped: the render of the last run and the viewer's
  // picture of them all.
  const testing_support::ProgramResult render =
      testing_support::runCommand(dir, "--render run.csv last.png");
  ASSERT_TRUE(render.exited);
  EXPECT_EQ(render.status, 0) << render.errors;
  EXPECT_EQ(render.errors, "");
  const testing_support::ProgramResult view =
      testing_support::runCommand(dir, "--view run.csv --png all.png");
  ASSERT_TRUE(view.exited);
  EXPECT_EQ(view.status, 0) << view.errors;
  EXPECT_EQ(view.errors, "");
  EXPECT_TRUE(fs::exists(dir / "all.png"));
}

}  // namespace
