// The program against a peer, side by side in one run: orvenka (8 channels in unit "s", 100
// samples a second) and ttyplot (fed 100 values a second) each as a child on a pseudo terminal
// of 80 x 25 that this process reads as an emulator would. The CPU of each whole process (all
// threads, from wait4) per sample; the time from start to the first whole screen; and the time
// from start to exit of `orvenka --version` beside `ttyplot -h`.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/form_script.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// A program as the child on a new pseudo terminal of 80 x 25 (its standard input a pipe when
// `fed`), in `folder`; the output is read and kept only as far as asked.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const fs::path& folder, bool fed) {
    int pipeFds[2] = {-1, -1};
    if (fed && ::pipe(pipeFds) != 0) return;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // Cells of 10 x 20 pixels, as the kernel tells them: the images find their place by them.
    size.ws_xpixel = 800;
    size.ws_ypixel = 500;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (fed) {
        ::dup2(pipeFds[0], STDIN_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
      }
      if (::chdir(folder.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("TMUX");
      unsetenv("STY");
      unsetenv("ORVENKA_GRAPHICS");
      std::vector<char*> args;
      for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    if (fed) {
      ::close(pipeFds[0]);
      feed_ = pipeFds[1];
    }
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (feed_ >= 0) ::close(feed_);
  }
  bool ok() const { return pid_ > 0; }
  Clock::time_point started() const { return started_; }

  // Reads what has come, waiting at most `ms`; keeps it when `keep`.
  void drain(int ms, bool keep = false) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buffer[1 << 16];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) bytes_ += static_cast<std::size_t>(n);
    if (n > 0 && keep) output_.append(buffer, static_cast<std::size_t>(n));
  }
  // Every byte read so far.
  std::size_t bytes() const { return bytes_; }
  // Reads until the output holds `first` and then `last` after it; the moment it did, or none.
  bool readUntil(const std::string& first, const std::string& last, Clock::time_point& when) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      const std::size_t a = output_.find(first);
      if (a != std::string::npos && output_.find(last, a) != std::string::npos) {
        when = Clock::now();
        return true;
      }
      if (Clock::now() > end) return false;
      drain(50, true);
    }
  }
  void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
  void feed(const std::string& line) { (void)!::write(feed_, line.data(), line.size()); }
  // Ends the child with SIGTERM; its rusage (all its threads), the CPU seconds.
  double stop() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    rusage usage{};
    for (;;) {
      drain(0);
      const pid_t r = wait4(pid_, &status, WNOHANG, &usage);
      if (r == pid_) break;
      drain(10);
    }
    pid_ = -1;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int feed_ = -1;
  std::string output_;
  std::size_t bytes_ = 0;
  Clock::time_point started_;
};

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

bool haveTtyplot() {
  return std::system("command -v ttyplot >/dev/null 2>&1") == 0;
}

// The options form through the keys: 8 channels (row 8) in unit "s" (row 11), running on
// (row 19), the rest and the save question as they stand; then the diagram (Alt-G) if asked.
std::string runKeys(bool diagram) {
  std::string keys =
      testing_support::formWalkBytes(testing_support::formWalk({{8, "8"}, {11, "s"}, {19, "j"}}));
  if (diagram) keys += "\033g";
  return keys;
}

struct Display {
  const char* name;
  const char* graphics;
  bool diagram;
};
constexpr Display kDisplays[] = {
    {"text readout", "cells", false},           {"diagram as braille cells", "cells", true},
    {"diagram as half blocks", "blocks", true}, {"diagram as sixel", "sixel", true},
    {"diagram as kitty", "kitty", true},
};

constexpr double kRunSeconds = 10.0;

// Argument: the display (kDisplays). Both programs run at once for kRunSeconds.
void BM_CpuPerSampleAgainstTtyplot(benchmark::State& state) {
  const Display& display = kDisplays[state.range(0)];
  const fs::path folder = fs::temp_directory_path() / ("orvenka-peer-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const bool peer = haveTtyplot();
  double oursPerSample = 0;
  double peerPerSample = 0;
  double oursBytesPerSample = 0;
  double peerBytesPerSample = 0;
  for (auto _ : state) {
    Child ours({ORVENKA_BINARY, "--converter", "sim", "--graphics", display.graphics}, folder,
               false);
    if (!ours.ok()) {
      state.SkipWithError("no pseudo terminal");
      break;
    }
    Clock::time_point shown;
    if (!ours.readUntil("ENDE", "\xe2\x95\x9d", shown)) {
      state.SkipWithError("orvenka showed no start screen");
      break;
    }
    ours.type(runKeys(display.diagram));
    std::unique_ptr<Child> ttyplot;
    if (peer)
      ttyplot = std::make_unique<Child>(
          std::vector<std::string>{"ttyplot", "-t", "peer", "-u", "V"}, folder, true);
    ours.drain(300);
    const std::size_t oursBefore = ours.bytes();
    ours.type("\033e");
    const auto start = Clock::now();
    auto nextValue = start;
    int values = 0;
    while (Clock::now() - start < std::chrono::duration<double>(kRunSeconds)) {
      if (ttyplot && Clock::now() >= nextValue) {
        char line[32];
        std::snprintf(line, sizeof line, "%.3f\n", 1.25 + 0.2 * ((values * 7) % 19) / 19.0);
        ttyplot->feed(line);
        ++values;
        nextValue += std::chrono::milliseconds(10);
      }
      ours.drain(1);
      if (ttyplot) ttyplot->drain(0);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    oursBytesPerSample = static_cast<double>(ours.bytes() - oursBefore) / (elapsed * 100.0);
    const double oursCpu = ours.stop();
    // Unit "s": a sample every hundredth of a second.
    oursPerSample = oursCpu / (elapsed * 100.0);
    if (ttyplot) {
      peerBytesPerSample = static_cast<double>(ttyplot->bytes()) / values;
      peerPerSample = ttyplot->stop() / values;
    }
  }
  fs::remove_all(folder);
  state.SetLabel(display.name);
  state.counters["orvenka_us_per_sample"] = oursPerSample * 1e6;
  state.counters["orvenka_bytes_per_sample"] = oursBytesPerSample;
  if (peer) {
    state.counters["ttyplot_bytes_per_sample"] = peerBytesPerSample;
    state.counters["ttyplot_us_per_sample"] = peerPerSample * 1e6;
    state.counters["ratio"] = peerPerSample > 0 ? oursPerSample / peerPerSample : 0;
  }
}
BENCHMARK(BM_CpuPerSampleAgainstTtyplot)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kSecond);

// From fork to the last cell of the first whole screen (ours: the corner after "Alt-X = ENDE"
// in row 25; ttyplot: its "waiting for data" screen); negative when it shows none.
double secondsToFirstScreen(bool peer, const fs::path& folder) {
  std::unique_ptr<Child> child =
      peer ? std::make_unique<Child>(std::vector<std::string>{"ttyplot"}, folder, true)
           : std::make_unique<Child>(std::vector<std::string>{ORVENKA_BINARY, "--converter", "sim"},
                                     folder, false);
  Clock::time_point shown;
  const bool ok = peer ? child->readUntil("waiting for data", "stdin", shown)
                       : child->readUntil("ENDE", "\xe2\x95\x9d", shown);
  const double seconds = std::chrono::duration<double>(shown - child->started()).count();
  child->stop();
  return ok ? seconds : -1;
}

// orvenka's start and ttyplot's in turns at every iteration (the load falls on both alike); the
// iteration's time is ours, the medians of both and their ratio are the counters.
void BM_StartToFirstScreen(benchmark::State& state) {
  if (!haveTtyplot()) {
    state.SkipWithError("ttyplot is not installed");
    return;
  }
  const fs::path folder = fs::temp_directory_path() / ("orvenka-start-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::vector<double> ours;
  std::vector<double> peer;
  for (auto _ : state) {
    const double a = secondsToFirstScreen(false, folder);
    const double b = secondsToFirstScreen(true, folder);
    if (a < 0 || b < 0) {
      state.SkipWithError(a < 0 ? "orvenka showed no first screen" : "ttyplot showed none");
      break;
    }
    ours.push_back(a);
    peer.push_back(b);
    state.SetIterationTime(a);
  }
  fs::remove_all(folder);
  if (ours.empty()) return;
  state.counters["orvenka_median_ms"] = median(ours) * 1e3;
  state.counters["ttyplot_median_ms"] = median(peer) * 1e3;
  state.counters["ratio"] = median(ours) / median(peer);
}
BENCHMARK(BM_StartToFirstScreen)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the spawn to the exit of a program that prints a line and ends, its output thrown
// away; negative when it does not start or fails.
double secondsToExit(const std::vector<const char*>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const char* a : argv)
    args.push_back(const_cast<char*>(a));
  args.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

// `orvenka --version` and `ttyplot -h`, in turns at every iteration (the load falls on both
// alike); the iteration's time is ours, the medians of both and their ratio are the counters.
// The loader's mapping and relocating of the shared libraries is most of either.
void BM_VersionAgainstTtyplotHelp(benchmark::State& state) {
  if (!haveTtyplot()) {
    state.SkipWithError("ttyplot is not installed");
    return;
  }
  std::vector<double> ours;
  std::vector<double> peer;
  for (auto _ : state) {
    const double a = secondsToExit({ORVENKA_BINARY, "--version"});
    const double b = secondsToExit({"ttyplot", "-h"});
    if (a < 0 || b < 0) {
      state.SkipWithError(a < 0 ? "orvenka --version failed" : "ttyplot -h failed");
      return;
    }
    ours.push_back(a);
    peer.push_back(b);
    state.SetIterationTime(a);
  }
  const double oursMedian = median(ours);
  const double peerMedian = median(peer);
  state.counters["orvenka_median_ms"] = oursMedian * 1e3;
  state.counters["ttyplot_median_ms"] = peerMedian * 1e3;
  state.counters["ratio"] = oursMedian / peerMedian;
}
BENCHMARK(BM_VersionAgainstTtyplotHelp)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
