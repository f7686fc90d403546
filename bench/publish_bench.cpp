// Benchmark of publishing (--publish): a run of unit "s" with 8 channels on the real clock,
// without and with a client publishing every sample to a local Mosquitto broker, side by side.
// The CPU per sample of the program's thread and of the whole process (every thread), and the
// samples kept per hundredth, which stays 1.00 when the loop never waits for the network.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/observers.h"
#include "app/sample_publisher.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/ports/simulated_converter.h"
#include "platform/halt.h"
#include "platform/key_queue.h"
#include "platform/machine.h"
#include "real_clock_host.h"
#include "records/run_state.h"
#include "records/settings.h"
#include "support/mqtt_broker.h"
#include "support/program_run.h"

namespace {

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Counts the samples and notes the first one's instant.
struct SampleCount {
  std::int64_t samples = 0;
  std::chrono::steady_clock::time_point first;
  double threadCpuAtFirst = 0;
  double processCpuAtFirst = 0;
};

void countSample(void* context) {
  auto& count = *static_cast<SampleCount*>(context);
  if (count.samples++ == 0) {
    count.first = std::chrono::steady_clock::now();
    count.threadCpuAtFirst = threadCpuSeconds();
    count.processCpuAtFirst = processCpuSeconds();
  }
}

// Starts `publisher` on the real client for `broker`; false (the benchmark skipped) when it
// does not start.
bool startPublisher(app::SamplePublisher& publisher, const testing_support::MqttBroker& broker,
                    benchmark::State& state) {
  hosts::PublishSettings client;
  std::string error;
  std::string warning;
  hosts::parseBrokerUrl(broker.url("lab/bench"), client.url, error);
  if (publisher.start(hosts::makeMqttPublisher(client), error, warning)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

// Argument: 0 without publishing, 1 publishing to the local broker.
void BM_PublishUnitSecondsEightChannels(benchmark::State& state) {
  const bool publishing = state.range(0) != 0;
  if (testing_support::mosquittoProgram().empty()) {
    state.SkipWithError("mosquitto is not installed");
    return;
  }
  const testing_support::TempFolder folder("publish-bench");
  testing_support::MqttBroker broker(folder.path());
  if (!broker.started()) {
    state.SkipWithError("the broker does not start");
    return;
  }
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  constexpr double kSeconds = 5.0;
  SampleCount count;
  double threadCpu = 0;
  double processCpu = 0;
  double wall = 0;
  for (auto _ : state) {
    resetSystem();
    bench_support::RealClockHost host(kSeconds);
    platform::machine().host = &host;
    platform::machine().ports = &converter;
    app::SamplePublisher publisher;
    if (publishing && !startPublisher(publisher, broker, state)) return;
    app::addSampleObserver(&countSample, &count);
    try {
      startMainLoop();
      settings.xUnit = "s";
      settings.continuous = "j";
      settings.channelCount = 8;
      platform::machine().keys.pushExtended(platform::scan::altLetter('e'));
      for (;;)
        turnMainLoop();
    } catch (const platform::ProgramHalt&) {
    }
    threadCpu = threadCpuSeconds() - count.threadCpuAtFirst;
    processCpu = processCpuSeconds() - count.processCpuAtFirst;
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - count.first).count();
    app::removeSampleObserver(&count);
    const hosts::PublishReport report = publisher.finish();
    state.counters["delivered"] = static_cast<double>(report.delivered);
    state.counters["dropped"] = static_cast<double>(report.dropped);
    platform::machine().host = nullptr;
    platform::machine().ports = nullptr;
  }
  const double samples = static_cast<double>(count.samples - 1);
  state.SetLabel(publishing ? "publishing to a local broker" : "without publishing");
  state.counters["main_us_per_sample"] = threadCpu / samples * 1e6;
  state.counters["process_us_per_sample"] = processCpu / samples * 1e6;
  // Two samples share the run's first hundredth.
  state.counters["samples_per_hundredth"] = samples / (wall * 100.0);
}
// The program's side of one sample alone: forming its message and handing it to the real client
// connected to the local broker (which drains meanwhile; what it cannot take is dropped).
void BM_PublishSampleHandOver(benchmark::State& state) {
  if (testing_support::mosquittoProgram().empty()) {
    state.SkipWithError("mosquitto is not installed");
    return;
  }
  const testing_support::TempFolder folder("publish-bench-handover");
  testing_support::MqttBroker broker(folder.path());
  bench_support::RealClockHost host(3600.0);
  resetSystem();
  platform::machine().host = &host;
  setDefaults();
  settings.channelCount = 8;
  RunState = kRunOn;
  sampleNo = 1;
  passNo = 1;
  currentTime = {12, 0, 0, 0};
  for (int n = 1; n <= kChannels; ++n)
    channelTable[n].value = (511.25 + n) / 1023.0 * 5.0;
  app::SamplePublisher publisher;
  if (!startPublisher(publisher, broker, state)) return;
  for (auto _ : state)
    publisher.publishSample();
  const hosts::PublishReport report = publisher.finish();
  state.counters["delivered"] = static_cast<double>(report.delivered);
  state.counters["dropped"] = static_cast<double>(report.dropped);
  platform::machine().host = nullptr;
}
BENCHMARK(BM_PublishSampleHandOver);

BENCHMARK(BM_PublishUnitSecondsEightChannels)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
