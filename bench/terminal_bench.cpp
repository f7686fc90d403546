// Benchmarks of the terminal host's drawing: bytes and time per sample of a run in unit "s"
// with 8 channels, and one frame of the 640 x 480 surface through each presenter.
#include <benchmark/benchmark.h>
#include <cstddef>
#include <memory>
#include <string>

#include "core/main_loop.h"
#include "core/system_reset.h"
#include "diagram/diagram_frame.h"
#include "diagram/trace_plot.h"
#include "hosts/ports/port_backends.h"
#include "hosts/terminal/curses_screen.h"
#include "hosts/terminal/recorded_terminal.h"
#include "hosts/terminal/surface_presenter.h"
#include "hosts/terminal/text_presenter.h"
#include "platform/machine.h"
#include "records/settings.h"

namespace {

// A clock that moves one hundredth per sample, as unit "s" samples.
class SteppingClockHost final : public platform::Host {
 public:
  void step() { ++hundredths_; }
  platform::ClockTime timeOfDay() override { return platform::clockTimeOf(hundredths_); }
  std::int64_t elapsedMs() override { return hundredths_ * 10; }
  platform::CalendarDate dateOf(const platform::ClockTime&) override { return {}; }
  void delayMs(unsigned) override {}
  void pollInput() override {}
  void waitForKeyOrTime(const platform::ClockTime&) override {}
  void waitForKey() override {}
  bool graphicsAvailable() override { return true; }

 private:
  std::uint32_t hundredths_ = 10u * 360000u;
};

// The system at zero start on the stepping clock and the simulated converter, set for a run in
// unit "s" with 8 channels; the machine is given back at the end of the scope.
class UnitSecondsRun {
 public:
  UnitSecondsRun() {
    std::string error;
    ports_ = hosts::makePortBackend("sim", "", error);
    platform::machine().host = &host_;
    platform::machine().ports = ports_.get();
    resetSystem();
    startMainLoop();
    settings.xUnit = "s";
    settings.channelCount = 8;
  }
  ~UnitSecondsRun() {
    platform::machine().host = nullptr;
    platform::machine().ports = nullptr;
  }
  UnitSecondsRun(const UnitSecondsRun&) = delete;
  UnitSecondsRun& operator=(const UnitSecondsRun&) = delete;
  void step() { host_.step(); }

 private:
  SteppingClockHost host_;
  std::unique_ptr<platform::PortBackend> ports_;
};

// A run in unit "s" with 8 channels on the simulated converter, display "A": each iteration
// takes one sample and draws one frame (the worst case: the host draws at most 60 frames a
// second while unit "s" takes 100 samples). Argument: 0 the 256-colour map through curses, 1
// direct colour written by the session.
void BM_TerminalBytesPerSample(benchmark::State& state) {
  UnitSecondsRun run;
  const bool direct = state.range(0) == 1;
  state.SetLabel(direct ? "direct colour" : "256 colours");
  terminal_testing::RecordedTerminal terminal("xterm-256color", direct);
  hosts::drawTextScreen(terminal.screen(), platform::machine().screen);
  terminal.screen().update();
  const std::size_t fullFrame = terminal.take().size();
  std::size_t bytes = 0;
  for (auto _ : state) {
    run.step();
    if (sampleNo > 600) sampleNo = 0;  // as a continuous run wraps
    takeSample();
    hosts::drawTextScreen(terminal.screen(), platform::machine().screen);
    terminal.screen().update();
    bytes += terminal.take().size();
  }
  state.counters["bytes_per_sample"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  state.counters["full_redraw_bytes"] = static_cast<double>(fullFrame);
}
BENCHMARK(BM_TerminalBytesPerSample)->Arg(0)->Arg(1);

// One frame of the diagram through a presenter, on an 80 x 25 terminal.
void BM_SurfaceFrame(benchmark::State& state) {
  const hosts::SurfaceChoice choices[] = {
      {hosts::SurfaceKind::Cells, hosts::CellSymbols::Braille},
      {hosts::SurfaceKind::Cells, hosts::CellSymbols::HalfBlocks},
      {hosts::SurfaceKind::Sixels, hosts::CellSymbols::Braille},
      {hosts::SurfaceKind::Kitty, hosts::CellSymbols::Braille},
  };
  const hosts::SurfaceChoice choice = choices[state.range(0)];
  SteppingClockHost host;
  platform::machine().host = &host;
  platform::machine().ports = nullptr;
  resetSystem();
  startMainLoop();
  settings.channelCount = 8;
  drawDiagramFrame();
  terminal_testing::RecordedTerminal terminal("xterm-256color");
  // Cells of 8 x 20: an image at scale 1 fills the 80 x 24 cells above the bottom row.
  hosts::TerminalDescription described;
  described.reply = {true, false, false, 8, 20};
  const auto presenter = hosts::makeSurfacePresenter(choice, described);
  state.SetLabel(presenter->name());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A whole frame each time: a drawn pixel, and nothing left on the terminal to reuse.
    platform::machine().surface.plotPixel(320, 240, static_cast<int>(state.iterations() % 16));
    terminal.screen().invalidate();
    presenter->draw(terminal.screen(), platform::machine().surface, true);
    bytes += terminal.take().size();
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  platform::machine().host = nullptr;
}
BENCHMARK(BM_SurfaceFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A run in unit "s" with 8 channels and the diagram open, the surface drawn as cells after every
// sample (the worst case: frames come at most every 50 ms, five samples to a frame). Argument
// as above.
void BM_CellFramePerSample(benchmark::State& state) {
  UnitSecondsRun run;
  drawDiagramFrame();
  const bool direct = state.range(0) == 1;
  state.SetLabel(direct ? "direct colour" : "256 colours");
  terminal_testing::RecordedTerminal terminal("xterm-256color", direct);
  const auto presenter = hosts::makeCellPresenter(hosts::CellSymbols::Braille);
  presenter->draw(terminal.screen(), platform::machine().surface, true);
  terminal.take();
  std::size_t bytes = 0;
  for (auto _ : state) {
    run.step();
    if (sampleNo > 600) {
      sampleNo = 0;
      drawDiagramFrame();
    }
    plotSample();
    presenter->draw(terminal.screen(), platform::machine().surface, false);
    bytes += terminal.take().size();
  }
  state.counters["bytes_per_sample"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CellFramePerSample)->Arg(0)->Arg(1);

}  // namespace
