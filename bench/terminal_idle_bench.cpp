// Benchmark of the terminal host's own wait: the program on the terminal host, on a pseudo
// terminal of 80 x 25 that a thread reads as an emulator would, idle in each unit and sampling
// in unit "s" in each display; the share of a core the program's thread uses, and the threads
// created after the host started.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/ports/simulated_converter.h"
#include "hosts/terminal/terminal_host.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "thread_count.h"

namespace {

double cpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Standard input and output on the slave side of a new pseudo terminal while it lives; a
// thread takes what the program writes, measures the CPU time of the program's thread over
// `seconds` once the first second (the start and the first frame) has passed, and then types
// Alt-X.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(double seconds) {
    pthread_getcpuclockid(pthread_self(), &programClock_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // Cells of 8 x 20 as the kernel has them: an image fits at scale 1.
    size.ws_xpixel = 640;
    size.ws_ypixel = 500;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    std::fflush(stdout);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    reader_ = std::thread([this, seconds] {
      const auto from = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      const auto end = from + std::chrono::duration<double>(seconds);
      bool measuring = false;
      double cpuFrom = 0;
      bool typed = false;
      while (!done_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
          char buffer[8192];
          if (::read(master_, buffer, sizeof buffer) <= 0) std::this_thread::yield();
        }
        const auto now = std::chrono::steady_clock::now();
        if (!measuring && now >= from) {
          measuring = true;
          cpuFrom = cpuSeconds(programClock_);
        }
        if (!typed && now >= end) {
          share_ = (cpuSeconds(programClock_) - cpuFrom) /
                   std::chrono::duration<double>(now - from).count();
          typed = ::write(master_, "\x1bx", 2) == 2;
        }
      }
    });
  }
  ~PseudoTerminal() {
    std::fflush(stdout);
    if (savedOut_ >= 0) {
      dup2(savedIn_, STDIN_FILENO);
      dup2(savedOut_, STDOUT_FILENO);
      ::close(savedIn_);
      ::close(savedOut_);
    }
    done_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  bool ready() const { return savedOut_ >= 0; }
  // The program thread's share of a core over the measured seconds (once the program ended).
  double share() const { return share_.load(); }

 private:
  clockid_t programClock_{};
  std::atomic<double> share_{0};  // written by the reader thread before it types Alt-X
  int master_ = -1;
  int slave_ = -1;
  int savedIn_ = -1;
  int savedOut_ = -1;
  std::atomic<bool> done_{false};
  std::thread reader_;
};

// What the monitor shows during the measured seconds: the text readout, or the diagram in one
// of the terminal's ways.
struct Display {
  const char* name;
  bool diagram;
  hosts::GraphicsChoice graphics;
};
constexpr Display kDisplays[] = {
    {"text readout", false, hosts::GraphicsChoice::Cells},
    {"diagram as braille cells", true, hosts::GraphicsChoice::Cells},
    {"diagram as half blocks", true, hosts::GraphicsChoice::Blocks},
    {"diagram as sixel", true, hosts::GraphicsChoice::Sixel},
    {"diagram as kitty", true, hosts::GraphicsChoice::Kitty},
};

// Arguments: the unit (0 "s", 1 "m", 2 "h"), whether a run of 8 channels is going, and the
// display (kDisplays).
void BM_TerminalHostCpu(benchmark::State& state) {
  const char* units[] = {"s", "m", "h"};
  const char* unit = units[state.range(0)];
  const bool running = state.range(1) != 0;
  const Display& display = kDisplays[state.range(2)];
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  double share = 0;
  int threads = 0;
  for (auto _ : state) {
    PseudoTerminal terminal(3.0);
    if (!terminal.ready()) {
      state.SkipWithError("no pseudo terminal");
      return;
    }
    resetSystem();
    hosts::TerminalHost host(display.graphics);
    std::string error;
    if (!host.start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const int threadsBefore = bench_support::threadsCreated();
    platform::machine().host = &host;
    platform::machine().ports = &converter;
    try {
      startMainLoop();
      settings.xUnit = unit;
      settings.continuous = "j";
      settings.channelCount = 8;
      if (display.diagram) platform::machine().keys.pushExtended(platform::scan::altLetter('g'));
      if (running) platform::machine().keys.pushExtended(platform::scan::altLetter('e'));
      for (;;)
        turnMainLoop();
    } catch (const platform::ProgramHalt&) {
    }
    host.shutdown();
    threads = bench_support::threadsCreated() - threadsBefore;
    share = terminal.share();
    platform::machine().host = nullptr;
    platform::machine().ports = nullptr;
  }
  state.SetLabel(std::string("unit ") + unit + (running ? ", sampling 8 channels, " : ", idle, ") +
                 display.name);
  state.counters["cpu_percent"] = share * 100.0;
  state.counters["threads_created"] = threads;
}
BENCHMARK(BM_TerminalHostCpu)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 1, 2})
    ->Args({0, 1, 3})
    ->Args({0, 1, 4})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
