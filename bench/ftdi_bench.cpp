// The FTDI backend's scan: the bytes and transfers of an 8-channel sample and their time on the
// wire at the chip's byte rate (from the FT232R model, for every settle pause), and where an
// adapter is attached (ORVENKA_FTDI_ADAPTER: its id, as --converter ftdi:ID takes it; empty or
// unset: the first found) the real time of a sample on it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "acquisition/channel_scan.h"
#include "app/ftdi_adapters.h"
#include "bench_system.h"
#include "hosts/ports/ftdi_model.h"
#include "hosts/ports/ftdi_ports.h"
#include "hosts/ports/ftdi_stream.h"
#include "hosts/ports/simulated_converter.h"
#include "records/settings.h"

namespace {

void noStep(std::uint8_t) {}

// An 8-channel sample through the model, settle pause state.range(0) µs: what goes over the
// bus and how long the chip takes to put it out (the model itself costs the CPU time shown).
void BM_FtdiModelSample(benchmark::State& state) {
  hosts::SimulatedConverterPorts lines(hosts::defaultSignals());
  hosts::ftdi::Ft232rModel chip(lines);
  chip.setBitMode(hosts::ftdi::kOutputMask, hosts::ftdi::Ft232rModel::kSyncBitBang);
  hosts::ftdi::ModelLink link(chip);
  hosts::FtdiPorts ports(link, static_cast<std::uint32_t>(state.range(0)));
  bench_support::startSystem(&ports);
  settings.channelCount = 8;
  scanChannels(noStep);
  const std::size_t bytesBefore = chip.bytesPutOut();
  const std::size_t transfersBefore = link.transfers;
  const std::size_t packetsBefore = link.packetsRead;
  for (auto _ : state) {
    scanChannels(noStep);
    benchmark::DoNotOptimize(channelTable[8].value);
  }
  const auto samples = static_cast<double>(state.iterations());
  const double bytes = static_cast<double>(chip.bytesPutOut() - bytesBefore) / samples;
  state.counters["bytes/sample"] = bytes;
  state.counters["writes/sample"] = static_cast<double>(link.transfers - transfersBefore) / samples;
  state.counters["reads/sample"] = static_cast<double>(link.packetsRead - packetsBefore) / samples;
  state.counters["wire_ms/sample"] = bytes / hosts::ftdi::kByteRate * 1000.0;
  bench_support::stopSystem();
}
BENCHMARK(BM_FtdiModelSample)->Arg(0)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// An 8-channel sample on a real adapter, the default settle pause: the samples a second it
// sustains. Skipped, saying why, without libftdi or without an adapter.
void BM_FtdiAdapterSample(benchmark::State& state) {
  std::string why;
  hosts::FtdiAdapters* adapters = app::ftdiAdapters(why);
  if (adapters == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  hosts::FtdiSelector selector;
  const char* id = std::getenv("ORVENKA_FTDI_ADAPTER");
  if (id != nullptr && !hosts::parseFtdiSelector(id, selector, why)) {
    state.SkipWithError(("ORVENKA_FTDI_ADAPTER: " + why).c_str());
    return;
  }
  std::unique_ptr<hosts::FtdiLink> link = adapters->open(selector, why);
  if (!link) {
    state.SkipWithError((why + ": no adapter to measure").c_str());
    return;
  }
  hosts::FtdiPorts ports(*link, hosts::ftdi::kDefaultSettleMicros);
  bench_support::startSystem(&ports);
  settings.channelCount = 8;
  scanChannels(noStep);
  for (auto _ : state) {
    scanChannels(noStep);
    benchmark::DoNotOptimize(channelTable[8].value);
  }
  if (!ports.failure().empty()) state.SkipWithError(ports.failure().c_str());
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  bench_support::stopSystem();
}
BENCHMARK(BM_FtdiAdapterSample)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
