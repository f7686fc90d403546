// Benchmarks of the diagram: drawing the frame, and plotting one sample of one and of eight
// channels.
#include <benchmark/benchmark.h>

#include "bench_system.h"
#include "core/system_reset.h"
#include "diagram/diagram_frame.h"
#include "diagram/trace_plot.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/machine.h"
#include "records/settings.h"

namespace {

// The system at zero start with its defaults, on a headless host with the simulated converter
// (the samples read real signals), the diagram open.
void openDiagram(int channels) {
  static hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  bench_support::startSystem(&converter);
  settings.displayMode = "D";
  settings.channelCount = static_cast<std::uint8_t>(channels);
  drawDiagramFrame();
}

// The frame with the default settings (one channel, one legend entry), and with 8 channels.
void BM_DrawDiagramFrame(benchmark::State& state) {
  openDiagram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    drawDiagramFrame();
    benchmark::DoNotOptimize(platform::machine().surface.pixels().data());
  }
  bench_support::stopSystem();
}
BENCHMARK(BM_DrawDiagramFrame)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// Samples across the plot area (a run starts again at the right end), with 1 and 8 channels.
void BM_PlotSample(benchmark::State& state) {
  openDiagram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (sampleNo >= 600) sampleNo = 0;
    plotSample();
    benchmark::DoNotOptimize(lastPlotY);
  }
  bench_support::stopSystem();
}
BENCHMARK(BM_PlotSample)->Arg(1)->Arg(8);

}  // namespace
