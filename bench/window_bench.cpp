// Benchmark of the window display's cost: the program on the window host in an Xvfb of its own,
// sampling 8 channels in unit "s" (100 samples a second) in the diagram or the text readout;
// the CPU of the whole process (every thread, libraries' own included) and of the X server.
#if defined(ORVENKA_HAVE_SDL2)

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/common/sample_sinks.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/ports/simulated_converter.h"
#include "hosts/window/window_host.h"
#include "hosts/window/xvfb_server.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"

namespace {

double processCpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process, from /proc/PID/stat (user and system time).
double otherCpuSeconds(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  char buffer[1024] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  const std::string stat(buffer, n);
  // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
  std::size_t at = stat.rfind(')');
  if (at == std::string::npos) return 0;
  unsigned long ticks[2] = {0, 0};
  int field = 2;
  while (field < 15 && at != std::string::npos) {
    at = stat.find(' ', at + 1);
    ++field;
    if (field == 14) ticks[0] = std::strtoul(stat.c_str() + at + 1, nullptr, 10);
    if (field == 15) ticks[1] = std::strtoul(stat.c_str() + at + 1, nullptr, 10);
  }
  return static_cast<double>(ticks[0] + ticks[1]) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long gSamples = 0;
void countSample(void*, const app::Sample&) {
  ++gSamples;
}

// Arguments: the display ("A" 0, "D" 1). The X server's screen gives the window twice the
// monitor's size, as on a desktop of 1920 x 1200.
void BM_WindowHostCpu(benchmark::State& state) {
  const bool diagram = state.range(0) != 0;
  testing_support::XvfbServer x("1920x1200x24");
  if (!x.running()) {
    state.SkipWithError(x.reason().c_str());
    return;
  }
  setenv("DISPLAY", x.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  constexpr double kWarmSeconds = 1.0;
  constexpr double kSeconds = 5.0;
  double share = 0;
  double serverShare = 0;
  double samplesPerSecond = 0;
  app::setSampleSink(app::SinkSlot::Follower, countSample, nullptr);
  for (auto _ : state) {
    resetSystem();
    hosts::WindowHost host;
    std::string error;
    if (!host.start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    platform::machine().host = &host;
    platform::machine().ports = &converter;
    // Measured from another thread once the start is over; SIGTERM ends the run.
    std::thread timer([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(kWarmSeconds));
      const double cpuFrom = processCpuSeconds();
      const double serverFrom = otherCpuSeconds(x.pid());
      const long samplesFrom = gSamples;
      const auto from = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
      share = (processCpuSeconds() - cpuFrom) / seconds;
      serverShare = (otherCpuSeconds(x.pid()) - serverFrom) / seconds;
      samplesPerSecond = static_cast<double>(gSamples - samplesFrom) / seconds;
      ::kill(::getpid(), SIGTERM);
    });
    try {
      startMainLoop();
      settings.xUnit = "s";
      settings.continuous = "j";
      settings.channelCount = 8;
      if (diagram) platform::machine().keys.pushExtended(platform::scan::altLetter('g'));
      platform::machine().keys.pushExtended(platform::scan::altLetter('e'));
      for (;;)
        turnMainLoop();
    } catch (const platform::ProgramHalt&) {
    }
    timer.join();
    host.shutdown();
    platform::machine().host = nullptr;
    platform::machine().ports = nullptr;
  }
  app::clearSampleSink(app::SinkSlot::Follower, nullptr);
  state.SetLabel(diagram ? "diagram, unit s, 8 channels" : "readout, unit s, 8 channels");
  state.counters["cpu_percent"] = share * 100.0;
  state.counters["xvfb_cpu_percent"] = serverShare * 100.0;
  state.counters["samples_per_s"] = samplesPerSecond;
}
BENCHMARK(BM_WindowHostCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

#endif
