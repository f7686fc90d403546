// The headless host's virtual clock: how far `until` and a wait for a time of day move it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hosts/headless/headless_host.h"
#include "support/machine_fixture.h"

namespace {

using VirtualClockTest = testing_support::MachineTest;

constexpr std::int64_t kDayMs = std::int64_t{platform::kHundredthsPerDay} * 10;

TEST_F(VirtualClockTest, UntilRunsToTheNextOccurrenceAndNoFurther) {
  struct Case {
    std::uint32_t startHundredths;
    std::string script;
    std::int64_t elapsedMs;  // at the snapshot
  };
  const Case cases[] = {
      // The time the clock shows already is reached: no wait.
      {12u * 360000u, "until 12:00:00\n", 0},
      {12u * 360000u, "wait 15ms\nuntil 12:00:00.01\n", 15},
      // Later the same day, to the start of that hundredth.
      {12u * 360000u, "until 12:00:00.01\n", 10},
      {12u * 360000u, "wait 15ms\nuntil 12:00:00.02\n", 20},
      {12u * 360000u, "until 13:30:00\n", 90 * 60 * 1000},
      // Earlier: the next day.
      {12u * 360000u, "until 11:59:59.99\n", kDayMs - 10},
      {12u * 360000u, "wait 15ms\nuntil 12:00:00\n", kDayMs},
      {24u * 360000u - 1, "until 00:00:00\n", 10},
  };
  for (const Case& c : cases) {
    hosts::HeadlessHost::Options options;
    options.startHundredths = c.startHundredths;
    std::int64_t atSnapshot = -1;
    const int code = testing_support::runScript(
        c.script + "snapshot a\n",
        [&](std::string_view) { atSnapshot = platform::machine().host->elapsedMs(); }, options);
    EXPECT_EQ(code, 0) << c.script;
    EXPECT_EQ(atSnapshot, c.elapsedMs) << c.script;
  }
}

TEST_F(VirtualClockTest, WaitForTheTimeShownNowReturnsAtOnce) {
  useScript("wait 1s\nsnapshot a\n");
  host().setSnapshotHandler([](std::string_view) { ADD_FAILURE() << "the wait ran past now"; });
  host().waitForKeyOrTime(host().timeOfDay());
  EXPECT_EQ(host().elapsedMs(), 0);
  // The next hundredth is a real wait, inside the script's second.
  host().waitForKeyOrTime(platform::clockTimeOf(12u * 360000u + 1));
  EXPECT_EQ(host().elapsedMs(), 10);
}

}  // namespace
