// Benchmarks of the main loop: an idle turn, headless runs in virtual time (a run of 601
// samples, continuous unit "s" for an hour and a day), and the CPU an idle loop uses on the
// real clock.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "bench_system.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/common/real_clock.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/console.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"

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
  platform::CalendarDate dateOf(const platform::ClockTime& t) override {
    return hosts::localDateOf(t);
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
    const double cpu0 = bench_support::cpuSecondsOf(RUSAGE_SELF);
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
    share = (bench_support::cpuSecondsOf(RUSAGE_SELF) - cpu0) / wall;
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
                                                    scriptOf("wait 8760h\n"));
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
                                                   scriptOf("wait 8760h\n"));
      platform::machine().host = host.get();
      host->start();
      state.ResumeTiming();
    }
  }
  platform::machine().host = nullptr;
}
BENCHMARK(BM_IdleTurn);

// Samples the system has taken, told by the machine after each one.
std::int64_t gSamples = 0;
void countSample() {
  ++gSamples;
}

// Runs `script` headless on the simulated converter with `channels` channels in unit "s",
// `continuous` as given, from the start sequence to the script's end; returns the samples.
std::int64_t runHeadless(const char* script, int channels, const char* continuous) {
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  resetSystem();
  hosts::HeadlessHost host({}, scriptOf(script));
  platform::machine().host = &host;
  platform::machine().ports = &converter;
  platform::machine().sampleObserver = countSample;
  gSamples = 0;
  host.start();
  try {
    startMainLoop();
    settings.xUnit = "s";
    settings.continuous = continuous;
    settings.channelCount = static_cast<std::uint8_t>(channels);
    for (;;)
      turnMainLoop();
  } catch (const platform::ProgramHalt&) {
  }
  platform::machine().host = nullptr;
  platform::machine().ports = nullptr;
  platform::machine().sampleObserver = nullptr;
  return gSamples;
}

// A whole run of 601 samples with 8 channels in virtual time (unit "s": 6.01 s of it), in the
// text readout and in the diagram.
void BM_HeadlessRun601Samples(benchmark::State& state) {
  const bool diagram = state.range(0) != 0;
  std::int64_t samples = 0;
  for (auto _ : state)
    samples = runHeadless(diagram ? "key alt-g alt-e\nwait 7s\n" : "key alt-e\nwait 7s\n", 8, "n");
  state.SetLabel(diagram ? "display D" : "display A");
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_HeadlessRun601Samples)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A continuous run of unit "s" in virtual time: a sample at every hundredth, 360,000 an hour.
// Arguments: hours, channels. The day of 8 channels takes minutes of real time.
void BM_HeadlessContinuousUnitSeconds(benchmark::State& state) {
  const std::string script = "key alt-e\nwait " + std::to_string(state.range(0)) + "h\n";
  std::int64_t samples = 0;
  for (auto _ : state)
    samples += runHeadless(script.c_str(), static_cast<int>(state.range(1)), "j");
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessContinuousUnitSeconds)->Args({1, 1})->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_HeadlessContinuousUnitSeconds)
    ->Args({24, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
