// A host for benchmarks on the real clock, without a screen.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include "hosts/common/real_clock.h"
#include "platform/halt.h"
#include "platform/host.h"

namespace bench_support {

// A host on the real clock that sleeps until the loop's next instant, as a terminal would,
// without a screen: it measures what the loop itself costs while it waits.
class RealClockHost final : public platform::Host {
 public:
  explicit RealClockHost(double seconds)
      : start_(std::chrono::steady_clock::now()),
        end_(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(seconds))) {}
  platform::ClockTime timeOfDay() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return {static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
            static_cast<std::uint16_t>(local.tm_sec),
            static_cast<std::uint16_t>(ts.tv_nsec / 10000000)};
  }
  std::int64_t elapsedMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }
  platform::CalendarDate dateOf(const platform::ClockTime& t) override {
    return hosts::localDateOf(t);
  }
  void delayMs(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void pollInput() override {}
  void waitForKeyOrTime(const platform::ClockTime& until) override {
    if (std::chrono::steady_clock::now() >= end_) haltProgram(0);
    const platform::ClockTime now = timeOfDay();
    std::int64_t delta = static_cast<std::int64_t>(platform::hundredthsOfDay(until)) -
                         static_cast<std::int64_t>(platform::hundredthsOfDay(now));
    if (delta <= 0) delta += platform::kHundredthsPerDay;
    // Sleep to the start of that hundredth (less what has passed of the current one).
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::int64_t intoHundredth = ts.tv_nsec % 10000000;
    const auto wake = std::min(std::chrono::steady_clock::now() +
                                   std::chrono::nanoseconds(delta * 10000000 - intoHundredth),
                               end_);
    std::this_thread::sleep_until(wake);
  }
  void waitForKey() override { haltProgram(0); }
  bool graphicsAvailable() override { return true; }

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point end_;
};

}  // namespace bench_support
