// The delay of the real-time hosts on a clock the test sets: it runs from its call, and a frame
// drawn meanwhile (the terminal's first, which starts its session) is part of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hosts/common/real_clock.h"
#include "hosts/common/real_time_host.h"

namespace {

std::int64_t clockUs = 0;  // the monotonic clock the test sets

timespec readClock(clockid_t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(clockUs / 1000000);
  ts.tv_nsec = static_cast<long>(clockUs % 1000000) * 1000;
  return ts;
}

// A host whose frames take `frameUs` of the clock and whose waits let it run on by their
// whole timeout; it keeps the timeouts it was asked to wait.
class TimedHost final : public hosts::RealTimeHost {
 public:
  explicit TimedHost(std::int64_t frameUs) : frameUs_(frameUs) {}
  bool graphicsAvailable() override { return false; }
  int frames = 0;
  std::vector<std::int64_t> waitsUs;

 private:
  void service(int timeoutMs) override { serviceUs(timeoutMs * std::int64_t{1000}); }
  void serviceUs(std::int64_t timeoutUs) override {
    waitsUs.push_back(timeoutUs);
    clockUs += timeoutUs;
  }
  int present() override {
    ++frames;
    clockUs += frameUs_;
    return -1;
  }
  std::int64_t frameUs_;
};

class RealTimeDelay : public ::testing::Test {
 protected:
  void SetUp() override { hosts::setClockReader(&readClock); }
  void TearDown() override { hosts::setClockReader(nullptr); }
};

TEST_F(RealTimeDelay, ADelayRunsFromItsCallWithTheFramesDrawnMeanwhile) {
  struct Case {
    unsigned delayMs;
    std::int64_t frameUs;
    std::int64_t endsAfterUs;           // from the call
    std::vector<std::int64_t> waitsUs;  // what the host was asked to wait
  };
  const Case cases[] = {
      {1, 0, 1000, {1000}},
      // The frame's 400 us are taken from the millisecond: the wait is the rest.
      {1, 400, 1000, {600}},
      {5, 250, 5000, {4750}},
      // A frame longer than the delay: the input is still looked at once, without waiting.
      {1, 1500, 1500, {0}},
      // No delay, no frame.
      {0, 400, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delayMs << " ms, frame " << c.frameUs << " us");
    clockUs = 7'000'123;  // not on a millisecond
    const std::int64_t start = clockUs;
    TimedHost host(c.frameUs);
    host.delayMs(c.delayMs);
    EXPECT_EQ(clockUs - start, c.endsAfterUs);
    EXPECT_EQ(host.waitsUs, c.waitsUs);
    EXPECT_EQ(host.frames, c.delayMs > 0 ? 1 : 0);
  }
}

}  // namespace
