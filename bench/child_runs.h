// Benchmark support: a whole program run as a child process at every iteration, its real time
// as the iteration's, its CPU and peak memory (wait4) as the counters cpu_s and peak_MB.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench_support {

// Runs `args` (args[0] looked up on PATH) once per iteration, after `before` (not timed); a run
// that does not start or does not end with status 0 ends the benchmark with an error.
inline void measureChildRuns(benchmark::State& state, const std::vector<std::string>& args,
                             const std::function<void()>& before = {}) {
  double cpu = 0;
  long maxKb = 0;
  for (auto _ : state) {
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (before) before();
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError((args[0] + " does not start").c_str());
      return;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError((args[0] + " failed").c_str());
      return;
    }
    cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    maxKb = std::max(maxKb, usage.ru_maxrss);
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
  state.counters["peak_MB"] = benchmark::Counter(static_cast<double>(maxKb) / 1024.0);
}

}  // namespace bench_support
