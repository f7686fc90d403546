// Benchmarks of the viewer (--view) on a day of unit "s" with 8 channels (8,640,001 samples,
// about 1.6 GB of CSV, made once in /var/tmp), side by side with gnuplot writing a PNG of the
// same CSV: the first whole view from the start of the process, the --png export, the peak
// memory (children's wait4), and one zoom or pan step with its frame in the process.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/view/canvas.h"
#include "app/view/view_drawing.h"
#include "app/view/view_keys.h"
#include "app/view/view_run.h"
#include "child_runs.h"
#include "platform/dos_keys.h"
#include "platform/machine.h"
#include "small_case.h"
#include "support/options_file.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kDay = bench_support::sized<const char*>("/var/tmp/orvenka-view-day-8ch.csv",
                                                        "/var/tmp/orvenka-view-small-8ch.csv");
const long kSamples = bench_support::sized(8640001L, 6001L);

// The day as the recorder writes it in unit "s": from 00:00:00 on 1 January 2000 one sample a
// hundredth, 8 channels of slow waves on the converter's grid, a spike of one sample every
// 1000 samples in channel 3, passes of 601 samples (Dg 0 after the first, a continuous run).
bool makeDay() {
  std::error_code ec;
  if (!bench_support::smallCase() && fs::exists(kDay, ec) && fs::file_size(kDay, ec) > 1000000000)
    return true;
  const fs::path part = kDay.string() + ".part";
  FILE* out = std::fopen(part.c_str(), "w");
  if (!out) return false;
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  std::fputs("Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n", out);
  char line[512];
  for (long k = 0; k < kSamples; ++k) {
    const long day = k / 8640000, t = k % 8640000;
    char* p = line + std::snprintf(line, 64, "2000-01-%02ldT%02ld:%02ld:%02ld.%02ld,%ld,%ld",
                                   1 + day, t / 360000, t / 6000 % 60, t / 100 % 60, t % 100,
                                   k < 601 ? 1L : 0L, k % 601);
    for (int c = 0; c < 8; ++c) {
      int q = 1200 +
              static_cast<int>(700.0 * std::sin(static_cast<double>(k) / (30000.0 + 5000 * c) + c));
      if (c == 2 && k % 1000 == 500) q = 3800;
      *p++ = ',';
      p = std::to_chars(p, line + sizeof line, (q * 0.25) / 1023.0 * 5.0,
                        std::chars_format::general, 17)
              .ptr;
    }
    *p++ = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(p - line), out);
  }
  if (std::fclose(out) != 0) return false;
  fs::rename(part, kDay, ec);
  Settings s = testing_support::defaultSettings();
  s.channelCount = 8;
  s.xUnit = "s";
  s.yScale = 5.0;
  testing_support::writeOptionsFileOf(fs::path(kDay).replace_extension(".opt"), s);
  return !ec;
}

// Runs `argv` as a child; its real time as the iteration's, CPU and peak memory as counters.
void runChild(benchmark::State& state, const std::vector<std::string>& args) {
  if (!makeDay()) {
    state.SkipWithError("the day's recording cannot be written in /var/tmp");
    return;
  }
  bench_support::measureChildRuns(state, args);
}

std::string outFile(const char* name) {
  return (fs::temp_directory_path() / (std::string("orvenka-view-bench-") + name)).string();
}

// The first whole view from the start of the process: headless, a script that ends at the
// first wait, after the first frame.
void BM_ViewDayFirstView(benchmark::State& state) {
  const std::string script = outFile("quit.script");
  std::ofstream(script) << "quit\n";
  runChild(state, {ORVENKA_BINARY, "--view", kDay.string(), "--display", "headless", "--script",
                   script, "--snapshot-dir", fs::temp_directory_path().string()});
}
BENCHMARK(BM_ViewDayFirstView)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::sized(3, 1));

// --png of the whole day.
void BM_ViewDayPngExport(benchmark::State& state) {
  runChild(state, {ORVENKA_BINARY, "--view", kDay.string(), "--png", outFile("day.png")});
}
BENCHMARK(BM_ViewDayPngExport)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::sized(3, 1));

// gnuplot (Debian gnuplot-nox) writing a 640 x 480 PNG of the 8 channels of the same CSV over
// its time column, in one run.
void BM_ViewDayGnuplotPng(benchmark::State& state) {
  const std::string script = outFile("day.gp");
  std::ofstream gp(script);
  gp << "set datafile separator ','\nset xdata time\nset timefmt '%Y-%m-%dT%H:%M:%S'\n"
        "set terminal png size 640,480\nset output '"
     << outFile("gnuplot.png") << "'\nplot ";
  for (int c = 0; c < 8; ++c)
    gp << (c == 0 ? "'" + kDay.string() + "'" : std::string(", ''"))
       << " every ::1 using 1:" << 4 + c << " with lines notitle";
  gp << "\n";
  gp.close();
  if (std::system("command -v gnuplot >/dev/null") != 0) {
    state.SkipWithError("gnuplot is not installed (Debian gnuplot-nox)");
    return;
  }
  runChild(state, {"gnuplot", script});
}
BENCHMARK(BM_ViewDayGnuplotPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One step once open: a zoom or a pan and the next frame on the machine's surface (the
// presenters' work after it not counted). Alternates zooming in to a minute across and out
// again with pans of a tenth and a page.
void BM_ViewDayZoomPanStep(benchmark::State& state) {
  if (!makeDay()) {
    state.SkipWithError("the day's recording cannot be written in /var/tmp");
    return;
  }
  static app::view::ViewData d;
  if (d.rec.size() == 0 && !app::view::openRecording(kDay.string(), "", d)) {
    state.SkipWithError("the day does not load");
    return;
  }
  app::view::Canvas canvas(640, 480);
  const int columns = app::view::layoutOf(640, 480).columns();
  app::view::ViewState v;
  app::view::showWhole(d, v, columns);
  platform::machine().surface.open(true);
  namespace scan = platform::scan;
  const struct {
    bool extended;
    std::uint8_t code;
  } steps[] = {{false, '+'},
               {false, '+'},
               {true, scan::kRight},
               {false, '+'},
               {true, scan::kPageDown},
               {false, '+'},
               {true, scan::kLeft},
               {false, '-'},
               {false, '-'},
               {true, scan::kPageUp},
               {false, '-'},
               {false, '-'}};
  std::size_t k = 0;
  for (auto _ : state) {
    const auto& s = steps[k++ % std::size(steps)];
    app::view::applyKey(d, v, columns, s.extended, s.code);
    app::view::drawView(d, v, canvas);
    app::view::showOnSurface(canvas, platform::machine().surface);
  }
  state.counters["pyramid_MB"] = static_cast<double>(d.pyramid.bytes()) / 1e6;
  state.counters["index_blocks"] = static_cast<double>(d.rec.index->blocks());
}
BENCHMARK(BM_ViewDayZoomPanStep)->Unit(benchmark::kMillisecond);

}  // namespace
