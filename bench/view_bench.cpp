// Benchmarks of the viewer (--view) on a day of unit "s" with 8 channels (8,640,001 samples,
// about 1.6 GB of CSV, made once in /var/tmp), side by side with gnuplot writing a PNG of the
// same CSV: the first whole view from the start of the process, the --png export, the peak
// memory (children's wait4), and one zoom or pan step with its frame in the process. And the
// index beside a recording: its building from the day's CSV, and the first view and a step of
// a day, a week and 30 days whose index is present (written by the index's writer directly:
// 30 days of CSV would take 47 GB of disk).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/recording/recording_index.h"
#include "app/view/canvas.h"
#include "app/view/view_cells.h"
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

// Channel c's quarter counts at sample k: slow waves, a spike in channel 3 every 1000 samples.
int quartersOf(long k, int c) {
  if (c == 2 && k % 1000 == 500) return 3800;
  return 1200 +
         static_cast<int>(700.0 * std::sin(static_cast<double>(k) / (30000.0 + 5000 * c) + c));
}

// The look of the views: 8 channels, unit "s", 0 ... 5 V.
void writeDayOptions(const fs::path& csv) {
  Settings s = testing_support::defaultSettings();
  s.channelCount = 8;
  s.xUnit = "s";
  s.yScale = 5.0;
  testing_support::writeOptionsFileOf(fs::path(csv).replace_extension(".opt"), s);
}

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
      const int q = quartersOf(k, c);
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
  writeDayOptions(kDay);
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

// One step once open: a zoom or a pan and the next frame on the machine's surface, or with
// `pane` laid out in its cells (the presenters' work after it not counted). Alternates zooming
// in to a minute across and out again with pans of a tenth and a page.
void zoomPanSteps(benchmark::State& state, app::view::ViewData& d, platform::CellPane pane = {}) {
  app::view::Canvas canvas(640, 480);
  platform::CellPicture cells;
  const int columns =
      pane.any() ? app::view::cellPlotColumns(pane) : app::view::layoutOf(640, 480).columns();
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
  double slowest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto& s = steps[k++ % std::size(steps)];
    app::view::applyKey(d, v, columns, s.extended, s.code);
    if (pane.any()) {
      app::view::drawCellView(d, v, pane, cells);
      benchmark::DoNotOptimize(cells.cells.data());
    } else {
      app::view::drawView(d, v, canvas);
      app::view::showOnSurface(canvas, platform::machine().surface);
    }
    slowest = std::max(
        slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["pyramid_MB"] = static_cast<double>(d.pyramid.bytes()) / 1e6;
  state.counters["slowest_ms"] = slowest * 1e3;
}

// The day viewed, loaded once for the steps' benchmarks; null (the benchmark skipped) where it
// cannot be.
app::view::ViewData* viewedDay(benchmark::State& state) {
  if (!makeDay()) {
    state.SkipWithError("the day's recording cannot be written in /var/tmp");
    return nullptr;
  }
  static app::view::ViewData d;
  if (d.rec.size() == 0 && !app::view::openRecording(kDay.string(), "", d)) {
    state.SkipWithError("the day does not load");
    return nullptr;
  }
  return &d;
}

void BM_ViewDayZoomPanStep(benchmark::State& state) {
  if (app::view::ViewData* d = viewedDay(state)) zoomPanSteps(state, *d);
}
BENCHMARK(BM_ViewDayZoomPanStep)->Unit(benchmark::kMillisecond);

// The same steps laid out in the cells of an 80 x 25 terminal (its braille): eight traces
// drawn in the dots of a 144-column plot, one channel at a time, and each cell given one colour.
void BM_ViewDayZoomPanStepCells(benchmark::State& state) {
  if (app::view::ViewData* d = viewedDay(state)) zoomPanSteps(state, *d, {80, 25});
}
BENCHMARK(BM_ViewDayZoomPanStepCells)->Unit(benchmark::kMillisecond);

// ---- the index ------------------------------------------------------------------------------

// The viewer on the day's CSV without its index: it reads every line and builds the index (the
// index removed before each run).
void BM_IndexBuildDay(benchmark::State& state) {
  if (!makeDay()) {
    state.SkipWithError("the day's recording cannot be written in /var/tmp");
    return;
  }
  const std::string index = app::indexPathOf(kDay.string());
  const std::string script = outFile("quit.script");
  std::ofstream(script) << "quit\n";
  bench_support::measureChildRuns(
      state,
      {ORVENKA_BINARY, "--view", kDay.string(), "--display", "headless", "--script", script,
       "--snapshot-dir", fs::temp_directory_path().string()},
      [&] { fs::remove(index); });
  std::error_code ec;
  state.counters["index_MB_on_disk"] = static_cast<double>(fs::file_size(index, ec)) / 1e6;
}
BENCHMARK(BM_IndexBuildDay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::sized(3, 1));

// A recording of `days` days of unit "s", 8 channels, whose index the index's writer writes
// directly, as the recorder hands it the samples: its CSV is a sparse file of the size the
// lines would have (182 bytes a line), with the header and the last line end, which the
// index's fingerprint is taken of. The viewer reads only those pieces of it.
fs::path indexedRecording(int days) {
  return bench_support::smallCase()
             ? fs::path("/var/tmp/orvenka-index-small-8ch.csv")
             : fs::path("/var/tmp/orvenka-index-" + std::to_string(days) + "d-8ch.csv");
}

bool makeIndexed(int days) {
  const fs::path csv = indexedRecording(days);
  const std::string index = app::indexPathOf(csv.string());
  const long samples = bench_support::sized(8640000L * days + 1, 6001L);
  {
    app::IndexView existing;
    std::string why;
    if (fs::exists(csv) && existing.openFile(index, 0, why) &&
        existing.size() == static_cast<std::size_t>(samples))
      return true;
  }
  const std::string header = "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n";
  const std::uint64_t size = header.size() + static_cast<std::uint64_t>(samples) * 182;
  const int c = ::open(csv.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (c < 0) return false;
  bool ok = ::pwrite(c, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
            ::ftruncate(c, static_cast<off_t>(size)) == 0 &&
            ::pwrite(c, "\n", 1, static_cast<off_t>(size - 1)) == 1;
  const std::string part = index + ".part";
  const int out = ::open(part.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  app::IndexWriter w;
  ok = ok && out >= 0 && w.startFile(out);
  // 00:00:00 on 1 January 2000, one sample a hundredth, passes of 601 as in the day's CSV.
  const std::int64_t start = std::int64_t{10957} * 8640000;
  std::uint16_t q[8];
  app::RecordedSample s;
  for (long k = 0; ok && k < samples; ++k) {
    for (int ch = 0; ch < 8; ++ch)
      q[ch] = static_cast<std::uint16_t>(quartersOf(k, ch));
    s.hundredths = s.utcHundredths = start + k;
    s.pass = static_cast<std::int16_t>(k < 601 ? 1 : 0);
    s.number = static_cast<std::int16_t>(k % 601);
    ok = w.add(s.utcHundredths, s, q, 8);
  }
  w.counts().lines = static_cast<std::uint64_t>(samples) + 1;
  app::IndexFingerprint fp;
  ok = ok && app::fingerprintOf(c, size, fp) && w.commit(fp) == 0;
  ::close(c);
  if (out >= 0) ::close(out);
  std::error_code ec;
  if (ok) fs::rename(part, index, ec);
  writeDayOptions(csv);
  return ok && !ec;
}

// The first whole view from the start of the process of a recording whose index is present.
void BM_IndexFirstView(benchmark::State& state) {
  const auto days = static_cast<int>(state.range(0));
  if (!makeIndexed(days)) {
    state.SkipWithError("the indexed recording cannot be written in /var/tmp");
    return;
  }
  const std::string script = outFile("quit.script");
  std::ofstream(script) << "quit\n";
  bench_support::measureChildRuns(
      state, {ORVENKA_BINARY, "--view", indexedRecording(days).string(), "--display", "headless",
              "--script", script, "--snapshot-dir", fs::temp_directory_path().string()});
}
BENCHMARK(BM_IndexFirstView)
    ->Arg(1)
    ->Arg(7)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::sized(5, 1));

// One zoom or pan step and its frame, as above, through the index of 1, 7 and 30 days.
void BM_IndexZoomPanStep(benchmark::State& state) {
  const auto days = static_cast<int>(state.range(0));
  if (!makeIndexed(days)) {
    state.SkipWithError("the indexed recording cannot be written in /var/tmp");
    return;
  }
  app::view::ViewData d;
  if (!app::view::openRecording(indexedRecording(days).string(), "", d)) {
    state.SkipWithError("the indexed recording does not open");
    return;
  }
  zoomPanSteps(state, d);
}
BENCHMARK(BM_IndexZoomPanStep)->Arg(1)->Arg(7)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
