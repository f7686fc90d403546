// Benchmarks of the main loop: an idle turn, a headless hour of unit "s", and the CPU an idle
// loop uses on the real clock.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "core/main_loop.h"
#include "core/settings.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "platform/console.h"
#include "platform/halt.h"
#include "platform/machine.h"

namespace {

// A host on the real clock that sleeps until the loop's next instant, as a terminal would,
// without a screen: it measures what the loop itself costs while it waits.
class RealClockHost final : public platform::Host {
 public:
  explicit RealClockHost(double seconds)
      : start_(std::chrono::steady_clock::now()),
        end_(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(seconds))) {}
  platform::ClockTime timeOfDay() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return {static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
            static_cast<std::uint16_t>(local.tm_sec),
            static_cast<std::uint16_t>(ts.tv_nsec / 10000000)};
  }
  std::int64_t elapsedMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }
  void delayMs(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void pollInput() override {}
  void waitForKeyOrTime(const platform::ClockTime& until) override {
    if (std::chrono::steady_clock::now() >= end_) haltProgram(0);
    const platform::ClockTime now = timeOfDay();
    std::int64_t delta = static_cast<std::int64_t>(platform::hundredthsOfDay(until)) -
                         static_cast<std::int64_t>(platform::hundredthsOfDay(now));
    if (delta <= 0) delta += platform::kHundredthsPerDay;
    // Sleep to the start of that hundredth (less what has passed of the current one).
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::int64_t intoHundredth = ts.tv_nsec % 10000000;
    const auto wake = std::min(std::chrono::steady_clock::now() +
                                   std::chrono::nanoseconds(delta * 10000000 - intoHundredth),
                               end_);
    std::this_thread::sleep_until(wake);
  }
  void waitForKey() override { haltProgram(0); }
  bool graphicsAvailable() override { return true; }

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point end_;
};

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the program idle on the real clock for a while in each unit; reports the share of a
// core it used.
void BM_IdleCpuRealClock(benchmark::State& state) {
  const char* units[] = {"s", "m", "h"};
  const char* unit = units[state.range(0)];
  double share = 0;
  for (auto _ : state) {
    resetSystem();
    RealClockHost host(2.0);
    platform::machine().host = &host;
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    try {
      startMainLoop();
      settings.xUnit = unit;
      for (;;)
        turnMainLoop();
    } catch (const platform::ProgramHalt&) {
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    share = (cpuSeconds() - cpu0) / wall;
    platform::machine().host = nullptr;
  }
  state.SetLabel(std::string("unit ") + unit);
  state.counters["cpu_percent"] = share * 100.0;
}
BENCHMARK(BM_IdleCpuRealClock)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

hosts::Script scriptOf(const char* text) {
  hosts::Script s;
  std::string error;
  hosts::parseScript(text, s, error);
  return s;
}

// One idle turn of the loop: no key, no new time key, the host returns at once.
void BM_IdleTurn(benchmark::State& state) {
  resetSystem();
  auto host = std::make_unique<hosts::HeadlessHost>(hosts::HeadlessHost::Options{},
                                                    scriptOf("wait 200000h\n"));
  platform::machine().host = host.get();
  host->start();
  startMainLoop();
  for (auto _ : state) {
    try {
      turnMainLoop();
    } catch (const platform::ProgramHalt&) {
      // The script's clock ran out: start another one.
      state.PauseTiming();
      host = std::make_unique<hosts::HeadlessHost>(hosts::HeadlessHost::Options{},
                                                   scriptOf("wait 200000h\n"));
      platform::machine().host = host.get();
      host->start();
      state.ResumeTiming();
    }
  }
  platform::machine().host = nullptr;
}
BENCHMARK(BM_IdleTurn);

// A headless hour of unit "s" in virtual time, continuous run: 360,000 sampling steps.
void BM_HeadlessHourUnitSeconds(benchmark::State& state) {
  for (auto _ : state) {
    resetSystem();
    hosts::HeadlessHost host({}, scriptOf("key alt-e\nwait 1h\n"));
    platform::machine().host = &host;
    host.start();
    try {
      startMainLoop();
      settings.xUnit = "s";
      settings.continuous = "j";
      for (;;)
        turnMainLoop();
    } catch (const platform::ProgramHalt&) {
    }
    platform::machine().host = nullptr;
  }
  state.counters["samples_per_s"] = benchmark::Counter(
      360000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessHourUnitSeconds)->Unit(benchmark::kMillisecond);

}  // namespace
