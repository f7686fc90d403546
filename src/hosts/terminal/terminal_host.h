// The terminal host: the screens through curses, keys from the terminal, the real clock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "hosts/terminal/curses_screen.h"
#include "hosts/terminal/surface_presenter.h"
#include "platform/host.h"

namespace hosts {

class TerminalHost final : public platform::Host {
 public:
  TerminalHost();
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Takes over the terminal on standard input and output. False with `error` when it cannot
  // (no terminal description for $TERM).
  bool start(std::string& error);

  platform::ClockTime timeOfDay() override;
  std::int64_t elapsedMs() override;
  void delayMs(unsigned milliseconds) override;
  void pollInput() override;
  void waitForKeyOrTime(const platform::ClockTime& until) override;
  void waitForKey() override;
  bool graphicsAvailable() override { return true; }
  void shutdown() override;

  // Exit status of an end by signal: 128 + the signal number, as shells report it.
  static int signalExitStatus(int signalNumber) { return 128 + signalNumber; }

 private:
  // Takes signals, a new size and waiting input (waiting at most `timeoutMs`, -1: no limit),
  // and turns complete input into keys.
  void service(int timeoutMs);
  void decodeInput();
  // Draws what changed if a frame is due; returns the milliseconds until the next frame is
  // due when a change waits for one, else -1.
  int present();
  void takeNewSize();
  int escapeTimeoutMs() const;
  [[noreturn]] void terminalFailed();

  std::unique_ptr<CursesScreen> out_;
  std::unique_ptr<SurfacePresenter> presenter_;
  bool started_ = false;
  bool shutDown_ = false;
  std::int64_t startMs_ = 0;  // monotonic clock at start

  // Input: bytes of a sequence not complete yet, and when the last byte came.
  std::array<char, 512> pending_{};
  std::size_t pendingLength_ = 0;
  std::int64_t lastInputMs_ = 0;

  // What the terminal shows.
  bool whole_ = true;            // next frame repaints everything
  bool noticeShown_ = false;     // the terminal is too small and says so
  bool showingSurface_ = false;  // the surface, not the text screen
  std::uint64_t drawnText_ = 0;  // TextScreen generation on the terminal
  std::uint64_t drawnSurface_ = 0;
  std::uint64_t bells_ = 0;
  std::int64_t lastTextFrameMs_ = -1000;
  std::int64_t lastSurfaceFrameMs_ = -1000;
};

}  // namespace hosts
