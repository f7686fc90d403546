// Benchmarks of the viewer's range statistics: 30 days of 8 channels at one sample a second
// (2,592,000 samples) in memory; the sums' building once, and the statistics of an hour, a day
// and the whole month between the two cursors, which take the same few hundred steps each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "app/view/excursions.h"
#include "app/view/view_state.h"
#include "small_case.h"

namespace {

const long kSeconds = bench_support::sized(30L * 86400L, 2L * 86400L);

app::view::ViewData& month() {
  static app::view::ViewData d = [] {
    app::view::ViewData m;
    app::view::startInMemory(m.rec, static_cast<std::size_t>(kSeconds) / 65536 + 2);
    std::uint16_t q[8];
    for (long k = 0; k < kSeconds; ++k) {
      for (int c = 0; c < 8; ++c)
        q[c] = static_cast<std::uint16_t>(
            1200 + 700.0 * std::sin(static_cast<double>(k) / (30000.0 + 5000 * c) + c));
      app::view::addSample(m.rec, std::int64_t{946684800} * 100 + k * 100, q, 8);
    }
    app::view::commitSamples(m.rec);
    m.gapLimit = app::view::gapLimitOf(m.rec);
    return m;
  }();
  return d;
}

void BM_StatisticsSumsBuild(benchmark::State& state) {
  app::view::ViewData& d = month();
  for (auto _ : state) {
    app::view::SumPyramid sums;
    sums.build(d.rec, d.gapLimit, app::view::warnBoundsOf(d.style));
    benchmark::DoNotOptimize(sums);
  }
}
BENCHMARK(BM_StatisticsSumsBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

// The range from sample 1234 (not on a block's edge) over `state.range(0)` seconds.
void BM_StatisticsOfRange(benchmark::State& state) {
  app::view::ViewData& d = month();
  if (!d.sums.built()) d.sums.build(d.rec, d.gapLimit, app::view::warnBoundsOf(d.style));
  const auto length = static_cast<std::size_t>(std::min<long>(state.range(0), kSeconds - 2000));
  const app::view::SampleRange range{1234, 1234 + length};
  for (auto _ : state)
    benchmark::DoNotOptimize(app::view::rangeStatistics(d, range));
  state.SetLabel(std::to_string(length) + " samples");
}
BENCHMARK(BM_StatisticsOfRange)
    ->Arg(3600)
    ->Arg(86400)
    ->Arg(30L * 86400L)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
