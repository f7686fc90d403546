// One watched condition's excursions as a small state machine: inside -> pending (the delay
// runs) -> firing -> clearing (the clear delay runs) -> inside, each step on a sample's time.
#pragma once

#include <cstdint>

namespace app {

enum class WatchState { Inside, Pending, Firing, Clearing };
enum class WatchEvent { None, Raise, Clear, Repeat };

// Durations in hundredths of a second, as the samples' times count.
struct WatchTiming {
  std::int64_t delay = 0;       // an excursion lasts this long before its raise
  std::int64_t clearDelay = 0;  // the return lasts this long before its clear
  std::int64_t repeat = 0;  // a reminder this long after the raise or the last reminder; 0: none
};

class ExcursionWatch {
 public:
  // One sample at `t`: `outside` says the condition holds (a reading beyond its warn level),
  // `back` that the reading is back within its clear level (a second level, inside the warn
  // level by the hysteresis). `value` is kept as the excursion's extreme, the lowest when
  // `lowest`, else the highest. Returns the event of this step.
  WatchEvent step(std::int64_t t, bool outside, bool back, double value, bool lowest) {
    switch (state_) {
      case WatchState::Inside:
        if (!outside) return WatchEvent::None;
        began_ = t;
        extreme_ = value;
        state_ = WatchState::Pending;
        [[fallthrough]];
      case WatchState::Pending:
        if (!outside) {
          state_ = WatchState::Inside;
          return WatchEvent::None;
        }
        keep(value, lowest);
        if (t - began_ < timing_.delay) return WatchEvent::None;
        state_ = WatchState::Firing;
        noticed_ = t;
        return WatchEvent::Raise;
      case WatchState::Firing:
        keep(value, lowest);
        if (back) {
          returned_ = t;
          state_ = WatchState::Clearing;
        }
        break;
      case WatchState::Clearing:
        keep(value, lowest);
        if (!back) state_ = WatchState::Firing;
        break;
    }
    if (state_ == WatchState::Clearing && t - returned_ >= timing_.clearDelay) {
      state_ = WatchState::Inside;
      return WatchEvent::Clear;
    }
    if (timing_.repeat > 0 && t - noticed_ >= timing_.repeat) {
      noticed_ = t;
      return WatchEvent::Repeat;
    }
    return WatchEvent::None;
  }

  // Whether an excursion has been raised and not cleared.
  bool open() const { return state_ == WatchState::Firing || state_ == WatchState::Clearing; }
  // An excursion raised at `t` by other means (a watch on another thread): firing from there.
  void raisedAt(std::int64_t t) {
    state_ = WatchState::Firing;
    began_ = t;
    noticed_ = t;
  }
  // Ends the watch as at the start: an open excursion is forgotten (its caller closes it).
  void reset() { state_ = WatchState::Inside; }
  // A pending excursion is forgotten (a new run); an open one goes on.
  void forgetPending() {
    if (state_ == WatchState::Pending) state_ = WatchState::Inside;
  }

  void setTiming(const WatchTiming& timing) { timing_ = timing; }
  WatchState state() const { return state_; }
  std::int64_t began() const { return began_; }  // the excursion's first sample
  double extreme() const { return extreme_; }

 private:
  void keep(double value, bool lowest) {
    if (lowest ? value < extreme_ : value > extreme_) extreme_ = value;
  }

  WatchTiming timing_;
  WatchState state_ = WatchState::Inside;
  std::int64_t began_ = 0;     // first sample of the excursion
  std::int64_t returned_ = 0;  // first sample back within the clear level
  std::int64_t noticed_ = 0;   // the raise or the last reminder
  double extreme_ = 0;
};

}  // namespace app
