// Benchmarks of the terminal host's drawing: bytes and time per sample of a run in unit "s"
// with 8 channels, and one frame of the 640 x 480 surface through each presenter.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/main_loop.h"
#include "core/settings.h"
#include "core/system_reset.h"
#include "diagram/diagram_frame.h"
#include "hosts/ports/port_backends.h"
#include "hosts/terminal/curses_screen.h"
#include "hosts/terminal/surface_presenter.h"
#include "hosts/terminal/text_presenter.h"
#include "platform/machine.h"

namespace {

// A clock that moves one hundredth per sample, as unit "s" samples.
class SteppingClockHost final : public platform::Host {
 public:
  void step() { ++hundredths_; }
  platform::ClockTime timeOfDay() override { return platform::clockTimeOf(hundredths_); }
  std::int64_t elapsedMs() override { return hundredths_ * 10; }
  void delayMs(unsigned) override {}
  void pollInput() override {}
  void waitForKeyOrTime(const platform::ClockTime&) override {}
  void waitForKey() override {}
  bool graphicsAvailable() override { return true; }

 private:
  std::uint32_t hundredths_ = 10u * 360000u;
};

// curses writing into a scratch file: counts the bytes a terminal would get.
class CountingTerminal {
 public:
  CountingTerminal() {
    hosts::useUtf8Locale();
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    screen_ = std::make_unique<hosts::CursesScreen>(out_, in_, "xterm-256color");
    screen_->resize(25, 80);
  }
  ~CountingTerminal() {
    screen_.reset();
    std::fclose(out_);
    std::fclose(in_);
  }
  hosts::CursesScreen& screen() { return *screen_; }
  // Bytes written since the last call.
  long take() {
    std::fflush(out_);
    struct stat st {};
    fstat(fileno(out_), &st);
    if (ftruncate(fileno(out_), 0) != 0) return -1;
    std::fseek(out_, 0, SEEK_SET);
    return static_cast<long>(st.st_size);
  }

 private:
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  std::unique_ptr<hosts::CursesScreen> screen_;
};

// A run in unit "s" with 8 channels on the simulated converter, display "A": each iteration
// takes one sample and draws one frame (the worst case: the host draws at most 60 frames a
// second while unit "s" takes 100 samples).
void BM_TerminalBytesPerSample(benchmark::State& state) {
  SteppingClockHost host;
  std::string error;
  const auto ports = hosts::makePortBackend("sim", "", error);
  platform::machine().host = &host;
  platform::machine().ports = ports.get();
  resetSystem();
  startMainLoop();
  settings.xUnit = "s";
  settings.channelCount = 8;
  CountingTerminal terminal;
  hosts::drawTextScreen(terminal.screen(), platform::machine().screen);
  terminal.screen().update();
  const long fullFrame = terminal.take();
  long bytes = 0;
  for (auto _ : state) {
    host.step();
    ++sampleNo;
    takeSample();
    hosts::drawTextScreen(terminal.screen(), platform::machine().screen);
    terminal.screen().update();
    bytes += terminal.take();
  }
  state.counters["bytes_per_sample"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["full_redraw_bytes"] = static_cast<double>(fullFrame);
  platform::machine().host = nullptr;
  platform::machine().ports = nullptr;
}
BENCHMARK(BM_TerminalBytesPerSample);

// One frame of the diagram through a presenter, on an 80 x 25 terminal.
void BM_SurfaceFrame(benchmark::State& state) {
  const auto kind = static_cast<hosts::SurfaceKind>(state.range(0));
  SteppingClockHost host;
  platform::machine().host = &host;
  platform::machine().ports = nullptr;
  resetSystem();
  startMainLoop();
  settings.channelCount = 8;
  drawDiagramFrame();
  CountingTerminal terminal;
  const auto presenter = hosts::makeSurfacePresenter(kind);
  state.SetLabel(presenter->name());
  long bytes = 0;
  for (auto _ : state) {
    // A whole frame each time: a drawn pixel, and nothing left on the terminal to reuse.
    platform::machine().surface.plotPixel(320, 240, static_cast<int>(state.iterations() % 16));
    terminal.screen().invalidate();
    presenter->draw(terminal.screen(), platform::machine().surface, true);
    bytes += terminal.take();
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  platform::machine().host = nullptr;
}
BENCHMARK(BM_SurfaceFrame)
    ->Arg(static_cast<int>(hosts::SurfaceKind::HalfBlocks))
    ->Arg(static_cast<int>(hosts::SurfaceKind::ChafaSymbols))
    ->Arg(static_cast<int>(hosts::SurfaceKind::ChafaSixels))
    ->Arg(static_cast<int>(hosts::SurfaceKind::ChafaKitty))
    ->Unit(benchmark::kMillisecond);

}  // namespace
