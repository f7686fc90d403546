// Time-of-day arithmetic: how long until a time of day comes round.
#include "platform/clock_time.h"

#include <gtest/gtest.h>

namespace {

using platform::ClockTime;
using platform::hundredthsUntil;

struct UntilCase {
  ClockTime now;
  ClockTime until;
  std::uint32_t tolerance;
  std::uint32_t expected;
};

void PrintTo(const UntilCase& c, std::ostream* os) {
  const auto time = [os](const ClockTime& t) {
    *os << int{t.hour} << ':' << int{t.minute} << ':' << int{t.second} << '.' << int{t.hundredths};
  };
  time(c.now);
  *os << " until ";
  time(c.until);
  *os << ", tolerance " << c.tolerance;
}

class HundredthsUntilTest : public testing::TestWithParam<UntilCase> {};

TEST_P(HundredthsUntilTest, CountsToTheNextOccurrence) {
  const UntilCase& c = GetParam();
  EXPECT_EQ(hundredthsUntil(c.now, c.until, c.tolerance), c.expected);
}

constexpr std::uint32_t kHour = 360000;
constexpr std::uint32_t kDay = platform::kHundredthsPerDay;

INSTANTIATE_TEST_SUITE_P(
    Cases, HundredthsUntilTest,
    testing::Values(
        // Ahead the same day, and across midnight.
        UntilCase{{12, 0, 0, 0}, {12, 0, 0, 1}, 0, 1},
        UntilCase{{12, 0, 0, 0}, {13, 0, 1, 50}, kHour, kHour + 150},
        UntilCase{{23, 59, 59, 99}, {0, 0, 0, 0}, kHour, 1},
        // Equal is reached, whatever the tolerance.
        UntilCase{{8, 30, 0, 0}, {8, 30, 0, 0}, 0, 0},
        UntilCase{{8, 30, 0, 0}, {8, 30, 0, 0}, kHour, 0},
        // Behind: tomorrow without tolerance, reached within it, tomorrow beyond it.
        UntilCase{{12, 0, 0, 0}, {11, 59, 59, 99}, 0, kDay - 1},
        UntilCase{{12, 0, 0, 0}, {11, 59, 59, 99}, kHour, 0},
        UntilCase{{12, 0, 0, 0}, {11, 0, 0, 0}, kHour, 0},
        UntilCase{{12, 0, 0, 0}, {10, 59, 59, 99}, kHour, kDay - kHour - 1},
        UntilCase{{0, 10, 0, 0}, {23, 50, 0, 0}, kHour, 0}));

}  // namespace
