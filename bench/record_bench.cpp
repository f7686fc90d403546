// Benchmarks of the sample recorder: forming an 8-channel line, and a line on the disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/sample_recorder.h"
#include "bench_system.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "records/settings.h"

namespace {

// A device that takes every line and keeps none: what is left is forming the line.
class DiscardingFile final : public app::RecordFile {
 public:
  Opened open(const std::string&) override { return {}; }
  int append(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return 0;
  }
  int close() override { return 0; }
};

// The system during a run of eight channels, each with a reading of many digits.
void startRun() {
  bench_support::startSystem();
  settings.channelCount = 8;
  for (int n = 1; n <= kChannels; ++n)
    channelTable[n].value = (511.25 + n) / 1023.0 * 5.0;
  RunState = "ON";
  passNo = 1;
  sampleNo = 1;
  currentTime = {12, 0, 0, 0};
}

void BM_RecordLineEightChannels(benchmark::State& state) {
  startRun();
  app::SampleRecorder recorder(std::make_unique<DiscardingFile>());
  std::string error;
  recorder.open("discarded.csv", error);
  for (auto _ : state)
    recorder.recordSample();
}
BENCHMARK(BM_RecordLineEightChannels);

// Written and synced to the disk (fdatasync) at every sample, as a run records.
void BM_RecordLineToDisk(benchmark::State& state) {
  startRun();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("orvenka-record-bench-" + std::to_string(::getpid()) + ".csv");
  {
    app::SampleRecorder recorder;
    std::string error;
    if (!recorder.open(path.string(), error)) state.SkipWithError(error.c_str());
    for (auto _ : state)
      recorder.recordSample();
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_RecordLineToDisk);

}  // namespace
