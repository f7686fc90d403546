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
#include "hosts/headless/headless_host.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/console.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "real_clock_host.h"
#include "records/settings.h"

namespace {

using bench_support::RealClockHost;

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
  // Third argument 0: every exchange by its register accesses and settle count, for the side
  // by side with whole exchanges (1, as the program runs).
  const bool whole = state.range(2) != 0;
  hosts::setWholeExchanges(whole);
  std::int64_t samples = 0;
  for (auto _ : state)
    samples += runHeadless(script.c_str(), static_cast<int>(state.range(1)), "j");
  hosts::setWholeExchanges(true);
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
  state.SetLabel(whole ? "whole exchanges" : "every register access");
}
BENCHMARK(BM_HeadlessContinuousUnitSeconds)
    ->Args({1, 1, 1})
    ->Args({1, 8, 0})
    ->Args({1, 8, 1})
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_HeadlessContinuousUnitSeconds)
    ->Args({24, 8, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
