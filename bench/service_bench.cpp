// Benchmarks of orvenka --service as a whole process: its CPU per sample beside the terminal's
// text readout in the same run (unit "s", 8 channels, the simulated converter, recording both),
// and how long a restart after kill -9 takes to its first new line, with the lines the kill
// took.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

fs::path benchFolder() {
  const fs::path dir =
      fs::temp_directory_path() / ("orvenka-service-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Unit "s" (a sample every hundredth), 8 channels.
  std::ofstream(dir / "fast.opt", std::ios::binary)
      << "Optionen Orvenka V1.003\r\nOrvenka.dat\r\n 1.0000000000E+00\r\n$2F8\r\n8\r\n"
         "Volt\r\n10\r\ns\r\n 1.0000000000E+01\r\nU in V\r\n 2.0000000000E+00\r\n"
         " 1.0000000000E+00\r\n 1.4500000000E+00\r\n 5.0000000000E+00\r\nAkku 700mAh\r\n";
  return dir;
}

std::size_t linesIn(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::size_t n = 0;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    n += static_cast<std::size_t>(std::count(buffer, buffer + in.gcount(), '\n'));
  return n;
}

double cpuOf(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Forks the program in `dir` with `args`; `pty` (when not -1) as its terminal.
pid_t spawn(const fs::path& dir, const std::vector<std::string>& args, int pty) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.c_str()) != 0) _exit(127);
  if (pty >= 0) {
    setsid();
    ioctl(pty, TIOCSCTTY, 0);
    dup2(pty, STDIN_FILENO);
    dup2(pty, STDOUT_FILENO);
    setenv("TERM", "xterm-256color", 1);
  } else {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
  }
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(ORVENKA_BINARY, argv.data());
  _exit(127);
}

// One run of `seconds`: the CPU seconds of the whole process and the samples it recorded.
struct RunFigures {
  double cpu = 0;
  std::size_t samples = 0;
  bool ok = false;
};

RunFigures runService(const fs::path& dir, double seconds) {
  fs::remove(dir / "service.csv");
  const pid_t pid = spawn(
      dir, {ORVENKA_BINARY, "--service", "--options", "fast.opt", "--record", "service.csv"}, -1);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  RunFigures f;
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  f.cpu = cpuOf(usage);
  f.samples = linesIn(dir / "service.csv") - 1;
  return f;
}

RunFigures runTerminal(const fs::path& dir, double seconds) {
  fs::remove(dir / "terminal.csv");
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
  const pid_t pid =
      spawn(dir, {ORVENKA_BINARY, "--options", "fast.opt", "--record", "terminal.csv"}, slave);
  close(slave);
  // An emulator that reads what comes; the run starts with Alt-E and ends with Alt-X.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buffer[65536];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (write(master,
            "\x1b"
            "e",
            2) != 2)
    std::perror("write");
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  if (write(master,
            "\x1b"
            "x",
            2) != 2)
    std::perror("write");
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  done = true;
  reader.join();
  close(master);
  RunFigures f;
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  f.cpu = cpuOf(usage);
  f.samples = linesIn(dir / "terminal.csv") - 1;
  return f;
}

// The service and the terminal's text readout in turns, the same seconds each: whole-process
// CPU per recorded sample, and the service's share of the terminal's.
void BM_ServiceCpuPerSampleBesideTerminal(benchmark::State& state) {
  const fs::path dir = benchFolder();
  const double seconds = 5.0;
  double serviceCpu = 0;
  double terminalCpu = 0;
  std::size_t serviceSamples = 0;
  std::size_t terminalSamples = 0;
  for (auto _ : state) {
    const RunFigures t = runTerminal(dir, seconds);
    const RunFigures s = runService(dir, seconds);
    if (!t.ok || !s.ok || t.samples == 0 || s.samples == 0) {
      state.SkipWithError("a run failed");
      break;
    }
    terminalCpu += t.cpu;
    terminalSamples += t.samples;
    serviceCpu += s.cpu;
    serviceSamples += s.samples;
  }
  if (serviceSamples > 0 && terminalSamples > 0) {
    const double service = serviceCpu / static_cast<double>(serviceSamples) * 1e6;
    const double terminal = terminalCpu / static_cast<double>(terminalSamples) * 1e6;
    state.counters["service_us_per_sample"] = service;
    state.counters["terminal_us_per_sample"] = terminal;
    state.counters["ratio"] = service / terminal;
    state.counters["service_samples"] = static_cast<double>(serviceSamples);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ServiceCpuPerSampleBesideTerminal)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The last line's time of the recording, as milliseconds of the day (local time).
double lastLineMsOfDay(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::string last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  // 2027-01-03T18:25:11.59+00:00
  if (last.size() < 22) return -1;
  const int h = std::stoi(last.substr(11, 2));
  const int m = std::stoi(last.substr(14, 2));
  const int s = std::stoi(last.substr(17, 2));
  const int c = std::stoi(last.substr(20, 2));
  return ((h * 60 + m) * 60 + s) * 1000.0 + c * 10.0;
}

double nowMsOfDay() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000.0 +
         static_cast<double>(ts.tv_nsec) / 1e6;
}

// A supervisor's loop: kill -9 and start again on one recording, 20 rounds; the time from the
// start to the first new line, and how far before the kill the last line written lies.
void BM_ServiceRestartAfterKill(benchmark::State& state) {
  const fs::path dir = benchFolder();
  std::vector<double> restart;
  std::vector<double> lost;
  for (auto _ : state) {
    fs::remove(dir / "run.csv");
    std::size_t lines = 0;
    for (int round = 0; round < 20; ++round) {
      const auto start = Clock::now();
      const pid_t pid = spawn(
          dir, {ORVENKA_BINARY, "--service", "--options", "fast.opt", "--record", "run.csv"}, -1);
      const std::size_t before = lines + (round == 0 ? 1 : 0);
      while (linesIn(dir / "run.csv") <= before && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      restart.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const double killedAt = nowMsOfDay();
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
      lost.push_back(killedAt - lastLineMsOfDay(dir / "run.csv"));
      lines = linesIn(dir / "run.csv");
    }
  }
  std::sort(restart.begin(), restart.end());
  std::sort(lost.begin(), lost.end());
  state.counters["restart_median_ms"] = restart[restart.size() / 2];
  state.counters["restart_max_ms"] = restart.back();
  state.counters["lost_max_ms"] = lost.back();
  fs::remove_all(dir);
}
BENCHMARK(BM_ServiceRestartAfterKill)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
