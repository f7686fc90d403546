// Benchmarks of the sample recorder: forming an 8-channel line, handing a line to the writer of
// a file on the disk, and a whole headless run in unit "s" with and without --record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/recording/recording_index.h"
#include "app/recording/recording_indexer.h"
#include "app/recording/sample_recorder.h"
#include "bench_system.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "platform/clock_time.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "small_case.h"
#include "support/options_file.h"

extern char** environ;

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
    recorder.recordSample(app::currentSample());
}
BENCHMARK(BM_RecordLineEightChannels);

// Handed to the writer thread of a file on the disk, as a run records: the writer writes it at
// once and syncs every 250 ms, the program's thread only copies it. The file lies in
// ORVENKA_BENCH_DIR when set, else in the temporary folder (a real disk, not tmpfs, to mean
// anything).
void BM_RecordLineToDisk(benchmark::State& state) {
  startRun();
  const char* dir = std::getenv("ORVENKA_BENCH_DIR");
  const std::filesystem::path path =
      (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
      ("orvenka-record-bench-" + std::to_string(::getpid()) + ".csv");
  {
    app::SampleRecorder recorder;
    std::string error;
    if (!recorder.open(path.string(), error)) state.SkipWithError(error.c_str());
    for (auto _ : state)
      recorder.recordSample(app::currentSample());
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_RecordLineToDisk);

// What the recorder does for a line, in batches of 25 (a sync's worth at 100 samples a second),
// on files in the folder as above, the samples of a run in unit "s" (a hundredth apart, Nr going
// on). range(0) 0: the CSV's own (the sample and its line formed, then written with the others
// of its batch); 1: the same and the index as the first round had it (each written line read
// back by the line reader and added); 2: the same and the index as the recorder keeps it now
// (what the line reads as formed beside it and put in the ring of records with its length,
// taken from there by the writer). The index is committed every 3,000 lines, every 30 seconds
// at 100 lines a second as the recorder does (range(1) 1: every 100 lines, once a second, as
// the rounds before did at the start). The added cost of the index is the difference to
// range 0, measured in the same loop.
std::filesystem::path benchFile(const char* name) {
  const char* dir = std::getenv("ORVENKA_BENCH_DIR");
  return (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
         ("orvenka-record-bench-" + std::to_string(::getpid()) + name);
}

constexpr int kBatch = 25;

// The next sample of a run in unit "s": a hundredth later, the next Nr (passes of 601).
void nextSample() {
  currentTime = platform::clockTimeOf((platform::hundredthsOfDay(currentTime) + 1) %
                                      platform::kHundredthsPerDay);
  sampleNo = sampleNo % 601 + 1;
}

void BM_WriterLines(benchmark::State& state) {
  startRun();
  const int kind = static_cast<int>(state.range(0));
  const std::filesystem::path path = benchFile(".csv");
  std::filesystem::remove(app::indexPathOf(path.string()));
  std::ofstream(path, std::ios::binary) << app::kRecordHeader;
  app::RecordingIndexer indexer;
  if (kind > 0) {
    indexer.opened(path.string(), 0);
    if (!indexer.isWriting()) state.SkipWithError("the index is not written");
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  std::vector<char> batch(kBatch * app::kRecordLineCapacity);
  app::LineRecords records;
  records.reset(4096);
  app::RecordedLine read;
  std::uint64_t handed = 0, written = 0;
  std::size_t used = 0;
  int n = 0, batches = 0;
  for (auto _ : state) {
    nextSample();
    const app::Sample sample = app::currentSample();
    const std::size_t start = used;
    used = static_cast<std::size_t>(
        app::putRecordLine(batch.data() + used, batch.data() + batch.size(), sample) -
        batch.data());
    if (kind == 2 && app::recordedLineOf(sample, read))
      records.put(handed + start, used - start, read);
    if (++n < kBatch) continue;
    n = 0;
    if (::write(fd, batch.data(), used) < 0) state.SkipWithError("write failed");
    if (kind > 0) {
      indexer.written(std::string_view(batch.data(), used), written, records);
      if (++batches % (state.range(1) == 1 ? 4 : 120) == 0) indexer.commit();
    }
    handed += used;
    written += used;
    used = 0;
  }
  ::close(fd);
  indexer.closed();
  std::filesystem::remove(path);
  std::filesystem::remove(app::indexPathOf(path.string()));
}
BENCHMARK(BM_WriterLines)->Args({0, 0})->Args({1, 1})->Args({2, 1})->Args({2, 0});

// The sampling thread's part of the records: what a line reads as, formed from the sample
// beside its line (BM_RecordLineEightChannels forms the line alone).
void BM_RecordedLineOfSample(benchmark::State& state) {
  startRun();
  const app::Sample sample = app::currentSample();
  app::RecordedLine read;
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::recordedLineOf(sample, read));
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_RecordedLineOfSample);

// The whole program headless in a child process: unit "s", eight channels, 60 runs of 601
// samples (36,060 samples), without (0) and with (1) --record into a file on the disk (the
// folder as above). Real time per sample as the counter; the runs go by the virtual clock, so
// the time is the program's own work and what the disk makes it wait.
void BM_HeadlessUnitSEightChannels(benchmark::State& state) {
  const char* dir = std::getenv("ORVENKA_BENCH_DIR");
  const std::filesystem::path folder =
      (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
      ("orvenka-headless-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const int kRuns = bench_support::sized(60, 1);
  {
    std::ofstream script(folder / "run.script");
    for (int run = 0; run < kRuns; ++run)
      script << "key alt-e\nwait 7s\n";
    Settings s = testing_support::defaultSettings();
    s.channelCount = 8;
    s.xUnit = "s";
    testing_support::writeOptionsFileOf(folder / "run.opt", s);
  }
  const std::string scriptPath = (folder / "run.script").string();
  const std::string optionsPath = (folder / "run.opt").string();
  const std::string recordPath = (folder / "run.csv").string();
  const std::string nullPath = "/dev/null";
  const double kSamples = kRuns * 601.0;
  double seconds = 0;
  for (auto _ : state) {
    std::filesystem::remove(recordPath);
    std::filesystem::remove(folder / "run.alarms.csv");
    std::vector<const char*> argv = {ORVENKA_BINARY,     "--display",        "headless",
                                     "--script",         scriptPath.c_str(), "--options",
                                     optionsPath.c_str()};
    if (state.range(0) == 1) {
      argv.push_back("--record");
      argv.push_back(recordPath.c_str());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, nullPath.c_str(), O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ORVENKA_BINARY, &actions, nullptr,
                                    const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      state.SkipWithError("orvenka does not start");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    seconds += s;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  state.counters["us_per_sample"] =
      benchmark::Counter(seconds * 1e6 / kSamples / static_cast<double>(state.iterations()));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HeadlessUnitSEightChannels)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::sized(3, 1));

}  // namespace
