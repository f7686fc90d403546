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

namespace {

// The first child of process `pid`, 0 when it has none (yet).
pid_t childOf(pid_t pid) {
  const std::string children = testing_support::readFile("/proc/" + std::to_string(pid) + "/task/" +
                                                         std::to_string(pid) + "/children");
  return children.empty() ? 0 : static_cast<pid_t>(std::stol(children));
}

// Waits at most 20 s for `text` in the file at `path`.
bool waitForText(const fs::path& path, std::string_view text) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (testing_support::readFile(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The service recording on a tmpfs of `size` of its own (a mount namespace of a user namespace);
// what it wrote is copied out to recorded.csv after its end, while the mount still stands.
class ServiceOnTmpfs {
 public:
  ServiceOnTmpfs(const fs::path& dir, const std::string& size, const std::string& arguments)
      : shell_(dir, "exec unshare -rm sh -c 'mount -t tmpfs -o size=" + size +
                        " none disk && '\\''" + ORVENKA_BINARY +
                        "'\\'' --service --options run.opt " + arguments +
                        " --record disk/run.csv </dev/null >stdout.log 2>stderr.log; "
                        "status=$?; cp disk/run.csv recorded.csv; exit $status'") {
    // The program, once the shell has mounted the disk and started it.
    for (int k = 0; k < 10000 && service_ == 0; ++k) {
      service_ = childOf(shell_.pid());
      if (service_ != 0 &&
          testing_support::readFile("/proc/" + std::to_string(service_) + "/comm") != "orvenka\n")
        service_ = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The recording's folder as the service sees it, on its own mount.
    inside_ =
        fs::path("/proc/" + std::to_string(service_) + "/root") / dir.relative_path() / "disk";
  }
  bool started() const { return service_ != 0; }
  const fs::path& inside() const { return inside_; }
  // SIGTERM to the program; the shell's wait status once it has copied the recording out.
  int stop() {
    ::kill(service_, SIGTERM);
    return shell_.stop(0);
  }

 private:
  testing_support::ServiceProcess shell_;
  pid_t service_ = 0;
  fs::path inside_;
};

// Whether a mount namespace can be had here for a tmpfs of its own.
bool haveTmpfs() {
  return std::system("unshare -rm sh -c 'mount -t tmpfs -o size=64k none /tmp' >/dev/null 2>&1") ==
         0;
}

// Fills the folder `dir` with a file `name` until only `leave` bytes are free, or the device is
// full when `leave` is 0.
void fill(const fs::path& dir, const std::string& name, std::uintmax_t leave) {
  std::FILE* file = std::fopen((dir / name).c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const std::vector<char> block(4096, 'x');
  for (;;) {
    const std::uintmax_t free = fs::space(dir).available;
    if (free <= leave) break;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uintmax_t>(block.size(), free - leave));
    if (std::fwrite(block.data(), 1, n, file) != n || std::fflush(file) != 0) break;
  }
  std::fclose(file);
}

TEST(ServiceDisk, AFullDiskStopsTheWritingUntilSpaceReturnsWithoutACutLine) {
  if (!haveTmpfs()) GTEST_SKIP() << "no user namespace here (unshare -rm) to mount a small tmpfs";
  const testing_support::TempFolder folder("service-disk");
  const fs::path& dir = folder.path();
  testing_support::writeServiceOptions(dir / "run.opt", "s", 2);
  fs::create_directories(dir / "disk");
  ServiceOnTmpfs service(dir, "256k", "");
  ASSERT_TRUE(service.started());
  const fs::path& inside = service.inside();
  ASSERT_TRUE(waitForLines(inside / "run.csv", 5)) << testing_support::readFile(dir / "stderr.log");
  // The disk fills up.
  fill(inside, "fill", 0);
  ASSERT_TRUE(waitForText(dir / "stderr.log", "Datenträger voll: Messungen werden gezählt"));
  const std::size_t whileFull = lineCount(inside / "run.csv");
  // Space returns: the lines go on.
  fs::remove(inside / "fill");
  ASSERT_TRUE(waitForText(dir / "stderr.log", "Datenträger nimmt wieder an: "));
  ASSERT_TRUE(waitForLines(inside / "run.csv", whileFull + 5));
  const int status = service.stop();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << testing_support::readFile(dir / "stderr.log");
  // Every line whole, no hole in a run's numbers: the first run ends with the last line the
  // disk took, a second starts (Dg 2, Nr 0) once it takes lines again.
  const std::string text = testing_support::readFile(dir / "recorded.csv");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::vector<std::string> recorded = linesOf(text);
  long before = -1;
  int starts = 0;
  for (std::size_t k = 1; k < recorded.size(); ++k) {
    const std::vector<std::string> f = csvFields(recorded[k]);
    ASSERT_EQ(f.size(), 11u) << recorded[k];
    const long nr = std::stol(f[2]);
    if (nr == 0 && f[1] != "0") {
      ++starts;
      EXPECT_EQ(f[1], std::to_string(starts)) << recorded[k];
    } else {
      EXPECT_EQ(nr, before + 1) << "line " << k + 1;
    }
    before = nr;
  }
  EXPECT_EQ(starts, 2);
  EXPECT_NE(testing_support::readFile(dir / "stderr.log").find(" Zeilen nicht aufgezeichnet"),
            std::string::npos);
  fs::copy_file(dir / "run.opt", dir / "recorded.opt");
  const testing_support::ProgramResult render =
      testing_support::runCommand(dir, "--render recorded.csv last.png");
  EXPECT_EQ(render.status, 0) << render.errors;
  const testing_support::ProgramResult view =
      testing_support::runCommand(dir, "--view recorded.csv --png all.png");
  EXPECT_EQ(view.status, 0) << view.errors;
}

TEST(ServiceDisk, KeepFreeStopsTheWritingBeforeTheDiskIsFull) {
  if (!haveTmpfs()) GTEST_SKIP() << "no user namespace here (unshare -rm) to mount a small tmpfs";
  const testing_support::TempFolder folder("service-keep-free");
  const fs::path& dir = folder.path();
  testing_support::writeServiceOptions(dir / "run.opt", "s", 2);
  fs::create_directories(dir / "disk");
  ServiceOnTmpfs service(dir, "2m", "--keep-free 1MB");
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(waitForLines(service.inside() / "run.csv", 5))
      << testing_support::readFile(dir / "stderr.log");
  // Some 8 KB more than the megabyte to keep free: a hundred lines, then the writing stops.
  fill(service.inside(), "fill", 1000000 + 8192);
  ASSERT_TRUE(waitForText(dir / "stderr.log", "Datenträger voll: Messungen werden gezählt"));
  const std::size_t stopped = lineCount(service.inside() / "run.csv");
  EXPECT_GE(fs::space(service.inside()).available, 1000000u);
  const int status = service.stop();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << testing_support::readFile(dir / "stderr.log");
  const std::string text = testing_support::readFile(dir / "recorded.csv");
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(linesOf(text).size(), stopped) << "nothing written after the stop";
}

}  // namespace
