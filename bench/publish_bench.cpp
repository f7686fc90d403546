// Benchmark of publishing (--publish): a run of unit "s" with 8 channels on the real clock,
// without and with a client publishing every sample to a local Mosquitto broker, side by side
// with mosquitto_pub sending the same number of such messages to the same kind of broker.
// The CPU per sample of the program's thread and of the whole process (every thread), and the
// samples kept per hundredth, which stays 1.00 when the loop never waits for the network.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/publishing/sample_publisher.h"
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

void countSample(void* context, const app::Sample&) {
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

// Arguments: 0 without publishing, 1 publishing JSON to the local broker, 2 influx lines.
void BM_PublishUnitSecondsEightChannels(benchmark::State& state) {
  const bool publishing = state.range(0) != 0;
  const hosts::PublishFormat format =
      state.range(0) == 2 ? hosts::PublishFormat::Influx : hosts::PublishFormat::Json;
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
    publisher.setForm(format, "lab/bench", false);
    if (publishing && !startPublisher(publisher, broker, state)) return;
    app::setSampleSink(app::SinkSlot::Follower, &countSample, &count);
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
    app::clearSampleSink(app::SinkSlot::Follower, &count);
    const hosts::PublishReport report = publisher.finish();
    state.counters["delivered"] = static_cast<double>(report.delivered);
    state.counters["dropped"] = static_cast<double>(report.dropped);
    platform::machine().host = nullptr;
    platform::machine().ports = nullptr;
  }
  const double samples = static_cast<double>(count.samples - 1);
  state.SetLabel(!publishing ? "without publishing"
                 : format == hosts::PublishFormat::Influx
                     ? "publishing influx lines to a local broker"
                     : "publishing JSON to a local broker");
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
    publisher.publishSample(app::currentSample());
  const hosts::PublishReport report = publisher.finish();
  state.counters["delivered"] = static_cast<double>(report.delivered);
  state.counters["dropped"] = static_cast<double>(report.dropped);
  platform::machine().host = nullptr;
}
BENCHMARK(BM_PublishSampleHandOver);

// The peer: mosquitto_pub sending 500 messages of an 8-channel sample's size (one per line of
// its standard input, QoS 1, unpaced) to a local broker; its whole process's CPU per message.
void BM_MosquittoPubSameMessages(benchmark::State& state) {
  const std::string program = "/usr/bin/mosquitto_pub";
  if (testing_support::mosquittoProgram().empty() || ::access(program.c_str(), X_OK) != 0) {
    state.SkipWithError("mosquitto or mosquitto_pub is not installed");
    return;
  }
  const testing_support::TempFolder folder("publish-bench-peer");
  testing_support::MqttBroker broker(folder.path());
  if (!broker.started()) {
    state.SkipWithError("the broker does not start");
    return;
  }
  constexpr int kMessages = 500;
  const std::filesystem::path input = folder.path() / "messages.txt";
  {
    std::ofstream out(input);
    for (int k = 0; k < kMessages; ++k)
      out << R"({"zeit":"2024-03-18T10:00:00.00","ts":1710752400000,"dg":1,"nr":)" << k
          << R"(,"objekt":"Akku 700mAh","einheit":"Volt","werte":[2.5024437927663734,)"
          << R"(2.5024437927663734,2.5024437927663734,2.5024437927663734,2.5024437927663734,)"
          << R"(2.5024437927663734,2.5024437927663734,2.5024437927663734]})"
          << "\n";
  }
  double cpu = 0;
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open(input.c_str(), O_RDONLY);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(in, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      const std::string port = std::to_string(broker.port());
      ::execl(program.c_str(), program.c_str(), "-h", "127.0.0.1", "-p", port.c_str(), "-q", "1",
              "-t", "lab/bench/samples", "-l", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    rusage u{};
    ::wait4(pid, &status, 0, &u);
    cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
          static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("mosquitto_pub failed");
      return;
    }
  }
  state.SetLabel("mosquitto_pub -q 1 -l, 500 messages unpaced");
  state.counters["process_us_per_message"] = cpu / kMessages * 1e6;
}
BENCHMARK(BM_MosquittoPubSameMessages)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PublishUnitSecondsEightChannels)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
