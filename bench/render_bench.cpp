// Benchmarks of --render (the whole program in a child process: its real time, its CPU and
// memory from wait4) on a 10-hour recording in unit "h" and a day-long continuous one in unit
// "s", of the render's full and fast paths side by side, and of the warn alarm's cost per
// sample beside the same sample without it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/alarm/alarm.h"
#include "app/common/observers.h"
#include "app/render/render.h"
#include "bench_system.h"
#include "child_runs.h"
#include "core/main_loop.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/machine.h"
#include "platform/pixel_surface.h"
#include "records/settings.h"
#include "small_case.h"
#include "support/options_file.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Writes a recording as the recorder does: `channels` channels, sines on the converter's grid,
// the first two samples at `startHundredths` and one every `stepHundredths` after; a pass holds
// 601 samples, the passes after the first (continuous) have Dg 0.
void writeRecording(const fs::path& path, long samples, long startHundredths, long stepHundredths,
                    int channels = 1) {
  FILE* out = std::fopen(path.c_str(), "w");
  std::fputs("Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n", out);
  char line[512];
  for (long k = 0; k < samples; ++k) {
    const long t = startHundredths + (k == 0 ? 0 : (k - 1) * stepHundredths);
    const long day = t / 8640000, inDay = t % 8640000;
    const long h = inDay / 360000, m = inDay / 6000 % 60, s = inDay / 100 % 60, c = inDay % 100;
    int n = std::snprintf(line, sizeof line, "2000-01-%02ldT%02ld:%02ld:%02ld.%02ld,%ld,%ld",
                          1 + day, h, m, s, c, k < 601 ? 1L : 0L, k % 601);
    for (int ch = 0; ch < 8; ++ch) {
      line[n++] = ',';
      if (ch >= channels) continue;
      const int q = 1200 + 150 * ch +
                    static_cast<int>(800.0 * std::sin(static_cast<double>(k) / (50.0 + 13 * ch)));
      n = static_cast<int>(std::to_chars(line + n, line + sizeof line - 2,
                                         (q * 0.25) / 1023.0 * 5.0, std::chars_format::general, 17)
                               .ptr -
                           line);
    }
    line[n++] = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(n), out);
  }
  std::fclose(out);
}

// The defaults with unit `unit` and `channels` channels, as the options form saves them.
void writeOptions(const fs::path& path, const char* unit, int channels = 1) {
  Settings s = testing_support::defaultSettings();
  s.channelCount = static_cast<std::uint8_t>(channels);
  s.xUnit = unit;
  testing_support::writeOptionsFileOf(path, s);
}

// Runs `orvenka --render` on the recording; real time per iteration, the child's CPU seconds
// and peak memory as counters.
void renderInChild(benchmark::State& state, const fs::path& csv) {
  const std::string png = (csv.parent_path() / "out.png").string();
  bench_support::measureChildRuns(state, {ORVENKA_BINARY, "--render", csv.string(), png});
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("orvenka-render-bench-" + std::to_string(getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

void BM_Render601SamplesUnitH(benchmark::State& state) {
  Folder folder;
  writeRecording(folder.path / "run.csv", 601, 10 * 360000, 6000);
  renderInChild(state, folder.path / "run.csv");
}
BENCHMARK(BM_Render601SamplesUnitH)->UseManualTime()->Unit(benchmark::kMillisecond);

// A day of unit "s" (8,640,001 samples, continuous), 1 or 8 channels: 470 MB or 1.6 GB of
// CSV in the temporary folder (TMPDIR).
void BM_Render24HoursContinuousUnitS(benchmark::State& state) {
  Folder folder;
  const int channels = static_cast<int>(state.range(0));
  writeRecording(folder.path / "run.csv", bench_support::sized(8640001L, 6001L), 0, 1, channels);
  writeOptions(folder.path / "run.opt", "s", channels);
  renderInChild(state, folder.path / "run.csv");
}
BENCHMARK(BM_Render24HoursContinuousUnitS)
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The render in this process of an hour of unit "s" with 8 channels (360,001 samples), by
// every register access of every exchange with every status line set (0) beside whole
// exchanges and kept-back status lines (1): the same picture (the tests compare them).
void BM_RenderHourEightChannelsPaths(benchmark::State& state) {
  Folder folder;
  writeRecording(folder.path / "run.csv", bench_support::sized(360001L, 3601L), 0, 1, 8);
  writeOptions(folder.path / "run.opt", "s", 8);
  const bool fast = state.range(0) != 0;
  const std::string csv = (folder.path / "run.csv").string();
  const std::string png = (folder.path / "out.png").string();
  for (auto _ : state) {
    hosts::setWholeExchanges(fast);
    platform::PixelSurface::setDeferredText(fast);
    bench_support::startSystem();  // a host for the start, as the program has one
    if (app::renderRecording(csv, png, "") != 0) state.SkipWithError("the render failed");
  }
  bench_support::stopSystem();
  hosts::setWholeExchanges(true);
  platform::PixelSurface::setDeferredText(true);
  state.SetLabel(fast ? "whole exchanges, kept-back texts" : "every access, every text");
}
BENCHMARK(BM_RenderHourEightChannelsPaths)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Apply(bench_support::onceWhenSmall);

// One sample of 8 channels in the readout on the simulator, without (0) and with (1) the warn
// alarm watching; the readings stay inside the warn levels, as they do nearly always.
void BM_SampleWithAlarm(benchmark::State& state) {
  hosts::SignalSet signals = hosts::defaultSignals();
  for (hosts::Signal& s : signals)
    s = {hosts::SignalKind::Constant, 1.2, 0, 0};
  hosts::SimulatedConverterPorts ports(signals);
  bench_support::startSystem(&ports);
  settings.channelCount = 8;
  RunState = "ON";
  passNo = 1;
  app::AlarmDetector alarm;
  if (state.range(0) == 1) app::installAlarmDetector(&alarm);
  for (auto _ : state)
    takeSample();
  app::installAlarmDetector(nullptr);
  state.counters["alarms"] = static_cast<double>(alarm.raised());
  bench_support::stopSystem();
}
BENCHMARK(BM_SampleWithAlarm)->Arg(0)->Arg(1);

// The alarm's look at one 8-channel sample alone.
void BM_AlarmCheckEightChannels(benchmark::State& state) {
  bench_support::startSystem();
  settings.channelCount = 8;
  RunState = "ON";
  passNo = 1;
  sampleNo = 5;
  for (int n = 1; n <= kChannels; ++n)
    channelTable[n].value = 1.2;
  app::AlarmDetector alarm;
  for (auto _ : state)
    alarm.checkSample(app::currentSample());
  benchmark::DoNotOptimize(alarm.raised());
  bench_support::stopSystem();
}
BENCHMARK(BM_AlarmCheckEightChannels);

}  // namespace
