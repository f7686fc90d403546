// Benchmark of the analog readout: one sample of one and of eight channels on the simulated
// converter, scanned and written to the text screen.
#include <benchmark/benchmark.h>

#include "core/main_loop.h"
#include "core/settings.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/machine.h"
#include "ui_text/analog_readout.h"
#include "ui_text/frame_menus.h"

namespace {

void BM_AnalogSample(benchmark::State& state) {
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  hosts::HeadlessHost host({}, {});
  platform::machine().host = &host;
  platform::machine().ports = &converter;
  resetSystem();
  setDefaults();
  settings.channelCount = static_cast<std::uint8_t>(state.range(0));
  settings.continuous = "j";
  RunState = "ON";
  drawFrame();
  for (auto _ : state) {
    if (sampleNo > 600) sampleNo = 0;
    showAnalogSample();
    benchmark::DoNotOptimize(platform::machine().screen.generation());
  }
  platform::machine().host = nullptr;
  platform::machine().ports = nullptr;
}
BENCHMARK(BM_AnalogSample)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
