// Cost of the serial backend on a serial device: one line call, one exchange, and a sample of 1
// and of 8 channels, with the calls each makes. The device is ORVENKA_UART_DEVICE, by default the
// on-board UART /dev/ttyS0, which is looped back inside the chip; a USB adapter
// (ORVENKA_UART_DEVICE=/dev/ttyUSB0) has no loop-back mode and is timed as its lines answer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "acquisition/channel_scan.h"
#include "acquisition/converter_exchange.h"
#include "bench_system.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "hosts/ports/serial_modem_ports.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/uart_loopback.h"

namespace {

using bench_support::startSystem;
using testing_support::CountingModemIo;
using testing_support::UartLoopback;

// The device measured: ORVENKA_UART_DEVICE, else the on-board UART.
const char* benchDevice() {
  const char* device = std::getenv("ORVENKA_UART_DEVICE");
  return device != nullptr && *device != '\0' ? device : testing_support::kUartDevice;
}

// Only an on-board 8250 (ttyS) has the loop-back mode.
bool loopsBack() {
  return std::string(benchDevice()).starts_with("/dev/ttyS");
}

// The port held (and looped back where it can be), or the benchmark skipped saying why.
bool holdPort(benchmark::State& state, const UartLoopback& uart) {
  if (uart.ready()) return true;
  state.SkipWithError(uart.skipReason().c_str());
  return false;
}

// The system reading the UART through `ports`, or the benchmark skipped when it does not open.
bool startOnUart(benchmark::State& state, hosts::SerialModemPorts& ports) {
  if (ports.openNamedDevice() != 0) {
    state.SkipWithError((std::string(benchDevice()) + " does not open").c_str());
    return false;
  }
  startSystem(&ports);
  return true;
}

// One TIOCMGET, what a status read costs: the unit of every figure below.
void BM_UartLineCall(benchmark::State& state) {
  UartLoopback uart(loopsBack(), benchDevice());
  if (!holdPort(state, uart)) return;
  hosts::ModemIo& io = hosts::systemModemIo();
  int fd = -1;
  if (io.open(benchDevice(), fd) != 0) {
    state.SkipWithError((std::string(benchDevice()) + " does not open").c_str());
    return;
  }
  int bits = 0;
  for (auto _ : state) {
    io.lines(fd, hosts::ModemRequest::Get, bits);
    benchmark::DoNotOptimize(bits);
  }
  io.close(fd);
}
BENCHMARK(BM_UartLineCall)->UseRealTime();

// One exchange of channel 1's word: 12 clocked steps, the RTS pulse and the settle count.
void BM_UartExchange(benchmark::State& state) {
  UartLoopback uart(loopsBack(), benchDevice());
  if (!holdPort(state, uart)) return;
  CountingModemIo io;
  io.record = false;
  hosts::SerialModemPorts ports({benchDevice()}, io);
  if (!startOnUart(state, ports)) return;
  currentControlWord = channelTable[1].ControlWord;
  converterExchange();  // from the lines' resting state on
  io.count = 0;
  for (auto _ : state) {
    converterExchange();
    benchmark::DoNotOptimize(rawValue);
  }
  const auto exchanges = static_cast<double>(state.iterations());
  state.counters["calls/exchange"] = static_cast<double>(io.count) / exchanges;
  state.counters["exchanges/s"] = benchmark::Counter(exchanges, benchmark::Counter::kIsRate);
  bench_support::stopSystem();
}
BENCHMARK(BM_UartExchange)->Unit(benchmark::kMicrosecond)->UseRealTime();

void noStep(std::uint8_t) {}

// One sample of the first `channels` channels with their default words: two exchanges each.
// The samples per second are the highest pace the port sustains with that many channels.
void BM_UartSample(benchmark::State& state) {
  UartLoopback uart(loopsBack(), benchDevice());
  if (!holdPort(state, uart)) return;
  CountingModemIo io;
  io.record = false;
  hosts::SerialModemPorts ports({benchDevice()}, io);
  if (!startOnUart(state, ports)) return;
  settings.channelCount = static_cast<std::uint8_t>(state.range(0));
  scanChannels(noStep);
  io.count = 0;
  for (auto _ : state) {
    scanChannels(noStep);
    benchmark::DoNotOptimize(channelTable[1].value);
  }
  const auto samples = static_cast<double>(state.iterations());
  state.counters["calls/sample"] = static_cast<double>(io.count) / samples;
  state.counters["samples/s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
  bench_support::stopSystem();
}
BENCHMARK(BM_UartSample)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
