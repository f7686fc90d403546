// The headless host's virtual clock: how far `until` and a wait for a time of day move it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/run/program.h"
#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/virtual_clock.h"
#include "support/form_script.h"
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

// Type-ahead longer than the keyboard buffer waits whole keys at a time and comes out complete
// and in order as the program takes keys; the buffer keeps its capacity.
TEST_F(VirtualClockTest, KeyFeedDropsNoKeyBeyondTheBuffer) {
  ASSERT_EQ(platform::KeyQueue::kCapacity, 65536u);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 65535; ++i)
    bytes.push_back(static_cast<std::uint8_t>('a' + i % 26));
  bytes.push_back(0);  // an extended key across the end of the buffer
  bytes.push_back(30);
  bytes.insert(bytes.end(), 1000, 'z');
  hosts::KeyFeed feed;
  feed.add(bytes);
  EXPECT_EQ(machine().keys.size(), 65535u);  // the extended key waits whole
  EXPECT_FALSE(feed.empty());
  std::vector<std::uint8_t> taken;
  while (!machine().keys.empty()) {
    taken.push_back(machine().keys.pop());
    feed.feed();
  }
  EXPECT_EQ(taken, bytes);
  EXPECT_TRUE(feed.empty());
}

TEST_F(VirtualClockTest, IdleWaitSkipsToJustBeforeItsEnd) {
  hosts::HeadlessHost::Options options;
  options.idle = [] { return true; };
  useScript("wait 10h\nsnapshot a\n", options);
  host().setSnapshotHandler([](std::string_view) { ADD_FAILURE() << "the wait ran past its end"; });
  // The loop asks for the next minute; nothing can happen before the end of the wait.
  host().waitForKeyOrTime(platform::clockTimeOf(testing_support::at(12, 1, 0)));
  EXPECT_EQ(host().elapsedMs(), 10 * 3600 * 1000 - 1);
  // There the next step is the end of the wait itself, and the loop turns on it.
  host().waitForKeyOrTime(platform::clockTimeOf(testing_support::at(22, 0, 0)));
  EXPECT_EQ(host().elapsedMs(), 10 * 3600 * 1000);
}

// Skipping the idle turns leaves every screen and the clock as turning through them does: the
// run started after the wait begins at the same step, in every unit of the X axis.
TEST_F(VirtualClockTest, SkippedIdleTurnsChangeNothingTheProgramShows) {
  struct Case {
    std::uint32_t startHundredths;
    char unit;  // of the X axis
    const char* wait;
  };
  const Case cases[] = {
      {testing_support::at(12, 0, 0), 'h', "wait 1h\n"},  // ends on a step of the clock
      {testing_support::at(12, 0, 30), 'h', "wait 25h\n"},
      {testing_support::at(23, 59, 59, 99), 'h', "wait 90m\n"},
      {testing_support::at(12, 0, 0), 'm', "wait 2h\n"},
      {testing_support::at(12, 0, 0, 5), 's', "wait 1m\n"},
      {testing_support::at(12, 0, 0), 's', "wait 60005ms\n"},
  };
  for (const Case& c : cases) {
    std::string script;
    // The options form: the unit (row 11), the other rows kept, not saved.
    if (c.unit != 'h') script = testing_support::formScript({{11, std::string(1, c.unit)}}, "n");
    script += std::string(c.wait) + "key alt-s alt-e\nwait 2m\nsnapshot a\n";
    std::string screens[2];
    std::int64_t clockMs[2] = {-1, -1};
    for (int skip = 0; skip < 2; ++skip) {
      resetSystem();
      hosts::HeadlessHost::Options options;
      options.startHundredths = c.startHundredths;
      if (skip == 1) options.idle = &app::idleWithoutKey;  // the program's own
      const int code = testing_support::runScript(
          script,
          [&](std::string_view) {
            for (int row = 1; row <= 25; ++row)
              screens[skip] += testing_support::rowText(row) + "\n";
            clockMs[skip] = platform::machine().host->elapsedMs();
          },
          options);
      EXPECT_EQ(code, 0) << script;
    }
    EXPECT_EQ(screens[1], screens[0]) << script;
    EXPECT_EQ(clockMs[1], clockMs[0]) << script;
    EXPECT_NE(screens[0].find("Start:"), std::string::npos) << script << screens[0];
  }
}

}  // namespace
