// Benchmarks of the alarm left on: the whole program's CPU per sample with every alarm option
// on beside --alarm alone (unit "s", 8 channels, one virtual hour headless, the two in turns),
// and the time from the sample that raises to the event at a local webhook server.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/alarm/alarm.h"
#include "app/alarm/alarm_notices.h"
#include "app/common/sample_sinks.h"
#include "bench_system.h"
#include "core/main_loop.h"
#include "records/settings.h"
#include "small_case.h"
#include "support/form_script.h"
#include "support/webhook_server.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// CPU seconds of one headless run of the program with `extra` after the common arguments.
double cpuOfRun(const std::vector<std::string>& args, bool& ok) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!ok) return 0;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The whole program headless in a child process: unit "s", eight channels of noise around 1.2 V
// (inside the warn levels but for a rare excursion: the alarm's everyday case), continuous for
// a virtual hour (360,001 samples), with --alarm alone and with every alarm option on (the
// command and a webhook whose server is not there included), the two in turns. Counters: CPU
// microseconds per sample of each, min and max over the rounds, and the added time.
void BM_AlarmEveryOptionBesideAlarmAlone(benchmark::State& state) {
  const fs::path folder =
      fs::temp_directory_path() / ("orvenka-alarm-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string hour = bench_support::sized(std::string("1h"), std::string("10s"));
  const double samples = bench_support::sized(360001.0, 1001.0);
  // Eight channels, unit "s", continuous (the form: the options file does not hold it).
  std::ofstream(folder / "run.script")
      << testing_support::formScript({{8, "8"}, {11, "s"}, {19, "j"}}, "n") << "key alt-e\nwait "
      << hour << "\n";
  std::vector<std::string> common = {ORVENKA_BINARY,
                                     "--display",
                                     "headless",
                                     "--script",
                                     (folder / "run.script").string(),
                                     "--sim",
                                     "1=noise:1.2:0.05,2=noise:1.2:0.05,3=noise:1.2:0.05,"
                                     "4=noise:1.2:0.05,5=noise:1.2:0.05,6=noise:1.2:0.05,"
                                     "7=noise:1.2:0.05,8=noise:1.2:0.05",
                                     "--alarm"};
  std::vector<std::string> every = common;
  for (const char* a : {"--alarm-hysteresis", "0.05", "--alarm-delay", "10s", "--alarm-clear-delay",
                        "10s", "--alarm-stale", "30s", "--alarm-stale-zero", "--alarm-rate",
                        "0.1V/10m", "--alarm-repeat", "10m", "--alarm-exec", "true"})
    every.emplace_back(a);
#if defined(ORVENKA_HAVE_CURL)
  every.emplace_back("--alarm-webhook");
  every.emplace_back("http://127.0.0.1:9/alarm");
#endif
  std::vector<double> alone;
  std::vector<double> all;
  for (auto _ : state) {
    bool ok = false;
    alone.push_back(cpuOfRun(common, ok) * 1e6 / samples);
    if (ok) all.push_back(cpuOfRun(every, ok) * 1e6 / samples);
    if (!ok) {
      state.SkipWithError("a run failed");
      break;
    }
  }
  fs::remove_all(folder);
  if (all.empty()) return;
  const auto [aloneMin, aloneMax] = std::minmax_element(alone.begin(), alone.end());
  const auto [allMin, allMax] = std::minmax_element(all.begin(), all.end());
  state.counters["alone_us_min"] = *aloneMin;
  state.counters["alone_us_max"] = *aloneMax;
  state.counters["every_us_min"] = *allMin;
  state.counters["every_us_max"] = *allMax;
  state.counters["added_us_min"] = *allMin - *aloneMax;
  state.counters["added_us_max"] = *allMax - *aloneMin;
}
BENCHMARK(BM_AlarmEveryOptionBesideAlarmAlone)
    ->Unit(benchmark::kSecond)
    ->Iterations(bench_support::sized(5, 1));

#if defined(ORVENKA_HAVE_CURL)
// From the sample that raises to its event at a local webhook server (Python's http.server,
// writing each request to its log before it answers): the detector and the notifier in this
// process on the system's records, one raise and one clear an iteration, the raise timed.
void BM_AlarmWebhookLatency(benchmark::State& state) {
  if (testing_support::python3Program().empty()) {
    state.SkipWithError("python3 is not installed: no HTTP server");
    return;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("orvenka-webhook-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    testing_support::WebhookServer server(folder);
    if (!server.started()) {
      state.SkipWithError("the HTTP server did not start");
      return;
    }
    bench_support::startSystem();
    settings.channelCount = 1;
    RunState = "ON";
    passNo = 1;
    app::AlarmDetector detector;
    app::AlarmOptions options;
    options.pairs = true;
    detector.configure(options);
    app::AlarmNotifier notifier;
    app::AlarmNoticeOptions notices;
    notices.webhook = server.url("alarm");
    std::string error;
    if (!notifier.start(notices, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    notifier.notifyOf(detector);
    std::size_t seen = 0;
    double slowest = 0;
    long number = 0;
    for (auto _ : state) {
      const auto take = [&](double volts) {
        sampleNo = static_cast<std::int16_t>(++number % 30000 + 1);
        channelTable[1].value = volts;
        detector.checkSample(app::currentSample());
      };
      const auto start = std::chrono::steady_clock::now();
      take(0.5);  // the raise
      seen = server.waitFor(seen + 1, std::chrono::seconds{10}).size();
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.SetIterationTime(seconds);
      slowest = std::max(slowest, seconds);
      take(1.2);  // the clear, not timed
      seen = server.waitFor(seen + 1, std::chrono::seconds{10}).size();
    }
    notifier.finish();
    bench_support::stopSystem();
    state.counters["slowest_ms"] = slowest * 1e3;
    state.counters["delivered"] = static_cast<double>(seen);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_AlarmWebhookLatency)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::sized(200, 2));
#endif

}  // namespace
