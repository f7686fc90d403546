// Benchmarks of long waits with no run on: a year headless as a whole process, and an hour of
// unit "s" in the process with the idle turns skipped and made, side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_system.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/run_state.h"
#include "records/settings.h"
#include "small_case.h"
#include "support/form_script.h"

namespace {

// The options form's keys that set the X unit (row 11) to `unit` and keep every other row (not
// saved).
std::string formSettingUnit(char unit) {
  return testing_support::formScript({{11, std::string(1, unit)}}, "n");
}

// `orvenka --script` with `wait 8760h` (365 days) and no run on, in unit "h" (0) or "s" (1):
// the real time of the whole process from start to exit, and the CPU time of all its threads.
void BM_IdleYearWholeProcess(benchmark::State& state) {
  const char unit = state.range(0) == 0 ? 'h' : 's';
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orvenka-idle-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "year.script")
      << (unit == 'h' ? "" : formSettingUnit(unit))
      << bench_support::sized<const char*>("wait 8760h\n", "wait 24h\n") << "snapshot end\n";
  const std::string command = "cd '" + folder.string() + "' && '" + ORVENKA_BINARY +
                              "' --script year.script >/dev/null 2>&1";
  double cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = bench_support::cpuSecondsOf(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the program failed");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu += bench_support::cpuSecondsOf(RUSAGE_CHILDREN) - cpuBefore;
  }
  std::filesystem::remove_all(folder);
  state.SetLabel(std::string("unit ") + unit);
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleYearWholeProcess)
    ->DenseRange(0, 1)
    ->Iterations(bench_support::sized(5, 1))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An hour's wait of unit "s" with no run on in the process, the idle turns made (0: 360,000
// turns, as before the skip) and skipped (1), side by side.
void BM_IdleHourUnitSeconds(benchmark::State& state) {
  const bool skip = state.range(0) != 0;
  hosts::Script script;
  std::string error;
  hosts::parseScript("wait 1h\n", script, error);
  for (auto _ : state) {
    resetSystem();
    hosts::HeadlessHost::Options options;
    if (skip) options.idle = [] { return RunState.empty(); };
    hosts::HeadlessHost host(options, script);
    platform::machine().host = &host;
    host.start();
    try {
      startMainLoop();
      settings.xUnit = "s";
      for (;;)
        turnMainLoop();
    } catch (const platform::ProgramHalt&) {
    }
    platform::machine().host = nullptr;
  }
  state.SetLabel(skip ? "idle turns skipped" : "every turn made");
}
BENCHMARK(BM_IdleHourUnitSeconds)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
