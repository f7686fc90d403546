// Benchmarks of the acquisition: one exchange and an 8-channel scan on the simulated converter,
// and the serial backend's register accesses through its seam and on a real on-board UART.
#include <benchmark/benchmark.h>

#include "acquisition/channel_scan.h"
#include "acquisition/converter_exchange.h"
#include "bench_system.h"
#include "core/settings.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/serial_modem_ports.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/machine.h"
#include "support/uart_loopback.h"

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

// A pseudo tty that answers every call at once: what the backend itself costs.
class PseudoModemIo final : public hosts::ModemIo {
 public:
  int open(const std::string&) override { return 3; }
  void close(int) override {}
  int lines(int, hosts::ModemRequest request, int& bits) override {
    ++calls;
    if (request == hosts::ModemRequest::Get) bits = lines_;
    if (request == hosts::ModemRequest::Set) lines_ |= bits;
    if (request == hosts::ModemRequest::Clear) lines_ &= ~bits;
    return 0;
  }
  std::int64_t calls = 0;

 private:
  int lines_ = 0;
};

void BM_SerialBackendThroughSeam(benchmark::State& state) {
  PseudoModemIo io;
  hosts::SerialModemPorts ports({"/dev/pseudo"}, io, [] { return std::int64_t{0}; });
  ports.openNamedDevice();
  startSystem(&ports);
  currentControlWord = channelTable[1].ControlWord;
  io.calls = 0;
  for (auto _ : state)
    converterExchange();
  const auto exchanges = static_cast<double>(state.iterations());
  state.counters["accesses/s"] = benchmark::Counter(88 * exchanges, benchmark::Counter::kIsRate);
  state.counters["calls/exchange"] = static_cast<double>(io.calls) / exchanges;
  bench_support::stopSystem();
}
BENCHMARK(BM_SerialBackendThroughSeam);

// The real system calls on /dev/ttyS0 (an on-board 8250 at 0x3F8), when there is one.
void BM_SerialExchangeOnTtyS0(benchmark::State& state) {
  // Held for the run, so no loop-back test on the same port reads these line changes.
  testing_support::UartLoopback uart(false);
  if (!uart.ready()) {
    state.SkipWithError(uart.skipReason().c_str());
    return;
  }
  hosts::SerialModemPorts ports({"/dev/ttyS0"});
  if (ports.openNamedDevice() != 0) {
    state.SkipWithError("/dev/ttyS0 does not open");
    return;
  }
  startSystem(&ports);
  currentControlWord = channelTable[1].ControlWord;
  for (auto _ : state)
    converterExchange();
  state.counters["accesses/s"] =
      benchmark::Counter(88 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  bench_support::stopSystem();
}
BENCHMARK(BM_SerialExchangeOnTtyS0)->Unit(benchmark::kMicrosecond);

}  // namespace
