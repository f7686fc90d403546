// Benchmark of the analog readout: one sample of one and of eight channels on the simulated
// converter, scanned and written to the text screen.
#include <benchmark/benchmark.h>

#include "bench_system.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "ui_text/analog_readout.h"
#include "ui_text/frame_menus.h"

namespace {

void BM_AnalogSample(benchmark::State& state) {
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  bench_support::startSystem(&converter);
  settings.channelCount = static_cast<std::uint8_t>(state.range(0));
  settings.continuous = "j";
  RunState = "ON";
  drawFrame();
  for (auto _ : state) {
    if (sampleNo > 600) sampleNo = 0;
    showAnalogSample();
    benchmark::DoNotOptimize(platform::machine().screen.generation());
  }
  bench_support::stopSystem();
}
BENCHMARK(BM_AnalogSample)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
