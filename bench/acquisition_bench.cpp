// Benchmarks of the acquisition: one exchange and an 8-channel scan on the simulated converter,
// and the serial backend's register accesses through its seam (bench/uart_bench.cpp has the
// real on-board UART).
#include <benchmark/benchmark.h>

#include "acquisition/channel_scan.h"
#include "acquisition/converter_exchange.h"
#include "bench_system.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/serial_modem_ports.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/fake_modem_io.h"

namespace {

using bench_support::startSystem;

void BM_ExchangeOnSimulator(benchmark::State& state) {
  hosts::SimulatedConverterPorts ports(hosts::defaultSignals());
  startSystem(&ports);
  currentControlWord = channelTable[1].ControlWord;
  for (auto _ : state) {
    converterExchange();
    benchmark::DoNotOptimize(rawValue);
  }
  bench_support::stopSystem();
}
BENCHMARK(BM_ExchangeOnSimulator);

void noStep(std::uint8_t) {}

void BM_ScanEightChannelsOnSimulator(benchmark::State& state) {
  hosts::SimulatedConverterPorts ports(hosts::defaultSignals());
  startSystem(&ports);
  settings.channelCount = 8;
  for (auto _ : state) {
    scanChannels(noStep);
    benchmark::DoNotOptimize(channelTable[8].value);
  }
  bench_support::stopSystem();
}
BENCHMARK(BM_ScanEightChannelsOnSimulator)->Unit(benchmark::kMicrosecond);

void BM_SerialBackendThroughSeam(benchmark::State& state) {
  // A pretend tty that answers every call at once: what the backend itself costs.
  testing_support::FakeModemIo io("/dev/pseudo", {.lines = 0});
  io.record = false;
  hosts::SerialModemPorts ports({"/dev/pseudo"}, io, [] { return std::int64_t{0}; });
  ports.openNamedDevice();
  startSystem(&ports);
  currentControlWord = channelTable[1].ControlWord;
  io.count = 0;
  for (auto _ : state)
    converterExchange();
  const auto exchanges = static_cast<double>(state.iterations());
  state.counters["accesses/s"] = benchmark::Counter(88 * exchanges, benchmark::Counter::kIsRate);
  state.counters["calls/exchange"] = static_cast<double>(io.count) / exchanges;
  bench_support::stopSystem();
}
BENCHMARK(BM_SerialBackendThroughSeam);

}  // namespace
