// The stop signals while the window is open: blocked in every thread, taken by one thread that
// waits for them and hands the first to the window's event queue, so the program ends through
// its own exit path (window closed, exit status 128 + the signal) as on the terminal.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace hosts {

class WindowSignals {
 public:
  WindowSignals() = default;
  ~WindowSignals() { restore(); }
  WindowSignals(const WindowSignals&) = delete;
  WindowSignals& operator=(const WindowSignals&) = delete;

  // Blocks SIGINT, SIGTERM, SIGHUP and SIGQUIT in the calling thread, before SDL starts, so
  // that the threads started after it keep them blocked too. A signal the process was started
  // ignoring (SIGHUP under nohup) stays ignored.
  void block();
  // Starts the thread that waits for them: the first that comes is pushed as an SDL event of
  // type `eventType` whose code is the signal number.
  void listen(std::uint32_t eventType);
  // Ends the thread, takes stop signals that came meanwhile (the program is ending already)
  // and gives the calling thread its signal mask back.
  void restore();

 private:
  sigset_t stops_{};  // the signals taken
  sigset_t saved_{};  // the mask before block()
  bool blocked_ = false;
  std::atomic<bool> closing_{false};
  std::atomic<bool> done_{false};
  std::thread waiter_;
};

}  // namespace hosts
