// The waits of the interactive hosts: show the screens, take input, until a key or a moment.
#include "hosts/common/real_time_host.h"

#include <algorithm>

#include "hosts/common/real_clock.h"
#include "platform/machine.h"

namespace hosts {

namespace {

// The shorter of two timeouts in milliseconds, where -1 (or any negative `b`) means none.
int minTimeout(int a, std::int64_t b) {
  if (b < 0) return a;
  const int bi = b > 1000000 ? 1000000 : static_cast<int>(b);
  return a < 0 ? bi : (a < bi ? a : bi);
}

}  // namespace

void RealTimeHost::startClock() {
  startMs_ = monotonicMs();
}

platform::ClockTime RealTimeHost::timeOfDay() {
  return localTimeOfDay();
}

std::int64_t RealTimeHost::elapsedMs() {
  return monotonicMs() - startMs_;
}

platform::CalendarDate RealTimeHost::dateOf(const platform::ClockTime& t) {
  return localDateOf(t);
}

platform::ClockInstant RealTimeHost::instantOf(const platform::ClockTime& t) {
  return localInstantOf(t);
}

void RealTimeHost::pollInput() {
  service(0);
  present();
}

void RealTimeHost::waitForKeyOrTime(const platform::ClockTime& until) {
  const platform::KeyQueue& keys = platform::machine().keys;
  // The wait is measured on the monotonic clock from the time of day now: a clock set back
  // (the change to winter time at 03:00 CEST) makes `until` an hour away, which the wait does
  // not wait for. A clock set forward brings `until` sooner, which the time of day tells; it
  // is looked at every second at least.
  const std::int64_t end = monotonicMs() + msUntilTimeOfDay(until);
  for (;;) {
    if (!keys.empty() || featureWaits()) return;
    const std::int64_t left = end - monotonicMs();
    if (left <= 0 || msUntilTimeOfDay(until) <= 0) return;
    service(minTimeout(minTimeout(present(), left < 1000 ? left : 1000), inputDeadlineMs()));
  }
}

void RealTimeHost::waitForKey() {
  const platform::KeyQueue& keys = platform::machine().keys;
  while (keys.empty())
    service(minTimeout(present(), inputDeadlineMs()));
}

void RealTimeHost::serviceUs(std::int64_t timeoutUs) {
  service(minTimeout(-1, timeoutUs < 0 ? -1 : (timeoutUs + 999) / 1000));
}

void RealTimeHost::delayMs(unsigned milliseconds) {
  // The delay runs from the call, on the microsecond: a frame drawn meanwhile (the first one
  // starts the terminal's session) takes its time from the delay, not on top of it.
  const std::int64_t end = monotonicUs() + std::int64_t{milliseconds} * 1000;
  while (monotonicUs() < end) {
    const int inputMs = minTimeout(present(), inputDeadlineMs());
    // A frame is followed by a look at the input (and the window's events) also when it took
    // the rest of the delay.
    const std::int64_t left = std::max<std::int64_t>(end - monotonicUs(), 0);
    serviceUs(inputMs >= 0 && inputMs * std::int64_t{1000} < left ? inputMs * std::int64_t{1000}
                                                                  : left);
  }
}

bool RealTimeHost::followDisplayMode() {
  const bool surface = platform::monitorShowsSurface(platform::machine());
  if (surface == showingSurface_) return false;
  showingSurface_ = surface;
  return true;
}

int RealTimeHost::frameWaitMs(int intervalMs, bool changedBesides) const {
  if (whole_) return 0;
  const platform::Machine& m = platform::machine();
  const bool changed = changedBesides || (showingSurface_ ? m.surface.generation() != drawnSurface_
                                                          : m.screen.generation() != drawnText_);
  if (!changed) return -1;
  const std::int64_t left = lastFrameMs_ + intervalMs - monotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

void RealTimeHost::frameDrawn() {
  const platform::Machine& m = platform::machine();
  drawnText_ = m.screen.generation();
  drawnSurface_ = m.surface.generation();
  lastFrameMs_ = monotonicMs();
  whole_ = false;
}

}  // namespace hosts
