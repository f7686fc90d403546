// The window's stop signals: a thread waits for them with sigwait and posts them as SDL events.
#include "hosts/window/window_signals.h"

#include <SDL.h>
#include <pthread.h>

#include <ctime>

namespace hosts {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

bool ignored(int signalNumber) {
  struct sigaction action {};
  return sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

void WindowSignals::block() {
  if (blocked_) return;
  sigemptyset(&stops_);
  for (const int s : kStopSignals) {
    if (!ignored(s)) sigaddset(&stops_, s);
  }
  pthread_sigmask(SIG_BLOCK, &stops_, &saved_);
  blocked_ = true;
}

void WindowSignals::listen(std::uint32_t eventType) {
  if (!blocked_ || waiter_.joinable()) return;
  closing_ = false;
  done_ = false;
  waiter_ = std::thread([this, eventType] {
    int signalNumber = 0;
    while (sigwait(&stops_, &signalNumber) == 0 && !closing_) {
      SDL_Event event{};
      event.type = eventType;
      event.user.code = signalNumber;
      if (SDL_PushEvent(&event) == 1) break;
    }
    done_ = true;
  });
}

void WindowSignals::restore() {
  if (waiter_.joinable()) {
    closing_ = true;
    // Wakes the waiting thread with a signal meant for it alone.
    for (const int s : kStopSignals) {
      if (sigismember(&stops_, s) == 1) {
        if (!done_) pthread_kill(waiter_.native_handle(), s);
        break;
      }
    }
    waiter_.join();
  }
  if (!blocked_) return;
  blocked_ = false;
  // A stop signal that came while the program was ending is taken here, still blocked: once
  // unblocked with its default action it would kill the process before its exit status.
  sigset_t pending;
  const timespec now{};
  for (;;) {
    sigemptyset(&pending);
    sigpending(&pending);
    bool any = false;
    for (const int s : kStopSignals)
      any = any || (sigismember(&stops_, s) == 1 && sigismember(&pending, s) == 1);
    if (!any || sigtimedwait(&stops_, nullptr, &now) < 0) break;
  }
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace hosts
