// The main loop on the virtual clock: time keys, sampling steps and the run states.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "core/main_loop.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::at;
using testing_support::MachineTest;

struct Observed {
  std::int16_t sampleNo = -1;
  std::int16_t passNo = -1;
  std::string runState;
  platform::ClockTime lastSampleTime;
};

class MainLoopTest : public MachineTest {
 protected:
  // Runs `script` from the start sequence on, with `adjust` applied after the defaults;
  // records the run variables at every snapshot.
  int run(std::string_view script, std::uint32_t clock = at(12, 0, 0),
          const std::function<void()>& adjust = {}) {
    hosts::HeadlessHost::Options options;
    options.startHundredths = clock;
    useScript(script, options);
    host().setSnapshotHandler([this](std::string_view name) {
      Observed o{sampleNo, passNo, std::string(RunState.view()), lastSampleTime};
      seen[std::string(name)] = o;
      if (onSnapshot) onSnapshot(name);
    });
    startMainLoop();
    if (adjust) adjust();
    return turnUntilEnd();
  }
  std::map<std::string, Observed> seen;
  std::function<void(std::string_view)> onSnapshot;
};

TEST(TimeKey, FollowsTheUnit) {
  struct Case {
    const char* unit;
    platform::ClockTime time;
    TimeKey expected;
  };
  const Case cases[] = {
      {"m", {14, 5, 9, 37}, 14u * 10000u + 5u * 100u + 9u},
      {"h", {14, 5, 9, 37}, 14u * 10000u + 5u * 100u},
      {"s", {14, 5, 9, 37}, 5u * 10000u + 9u * 100u + 37u},
      {"s", {23, 59, 59, 99}, 595999u},
      {"m", {23, 59, 59, 99}, 235959u},
      {"h", {23, 59, 59, 99}, 235900u},
  };
  for (const Case& c : cases) {
    settings.xUnit = c.unit;
    TimeKey key = 7;
    formTimeKey(c.time, key);
    EXPECT_EQ(key, c.expected) << c.unit;
  }
  // A unit that is none of the three letters leaves the key as it was.
  settings.xUnit = "x";
  TimeKey key = 1234;
  formTimeKey({14, 5, 9, 37}, key);
  EXPECT_EQ(key, 1234u);
}

TEST_F(MainLoopTest, FirstSamplingStepOnlyNotesTheTimeWhenIdle) {
  // At 00:00:30 in unit "h" the key is 0, like lastKey after start: no step until 00:01.
  EXPECT_EQ(run("snapshot before\nwait 30s\nsnapshot after\n", at(0, 0, 30)), 0);
  EXPECT_EQ(seen["before"].lastSampleTime, (platform::ClockTime{0, 0, 0, 0}));
  EXPECT_EQ(seen["after"].lastSampleTime, (platform::ClockTime{0, 1, 0, 0}));
  EXPECT_EQ(seen["after"].runState, "");
  EXPECT_EQ(seen["after"].sampleNo, 0);
}

TEST_F(MainLoopTest, StartStepTakesTwoSamplesAndRaisesThePass) {
  EXPECT_EQ(run("key alt-e\nsnapshot started\nwait 1m\nsnapshot next\n"), 0);
  EXPECT_EQ(seen["started"].sampleNo, 2);
  EXPECT_EQ(seen["started"].passNo, 1);
  EXPECT_EQ(seen["started"].runState, "ON");
  EXPECT_EQ(seen["next"].sampleNo, 3);
  EXPECT_EQ(startText, "Start: 12:0:0,0");
}

TEST_F(MainLoopTest, StartTextHasNoLeadingZeros) {
  EXPECT_EQ(run("key alt-e\nsnapshot a\n", at(9, 5, 7, 3)), 0);
  EXPECT_EQ(startText, "Start: 9:5:7,3");
  EXPECT_EQ(startTime, (platform::ClockTime{9, 5, 7, 3}));
}

TEST_F(MainLoopTest, RunEndsAfter601SamplesWithStopAtTheNextStep) {
  EXPECT_EQ(run("key alt-e\nwait 598m\nsnapshot before\nwait 1m\nsnapshot limit\nwait 1m\n"
                "snapshot stopped\nwait 5m\nsnapshot idle\n"),
            0);
  EXPECT_EQ(seen["before"].sampleNo, 600);
  EXPECT_EQ(seen["before"].runState, "ON");
  EXPECT_EQ(seen["limit"].sampleNo, 601);
  EXPECT_EQ(seen["limit"].runState, "STOP");
  EXPECT_EQ(seen["stopped"].sampleNo, 601);
  EXPECT_EQ(seen["stopped"].runState, "");
  EXPECT_EQ(testing_support::screenText(42, 25, 5), "Stop:");
  EXPECT_EQ(seen["idle"].sampleNo, 601);
}

TEST_F(MainLoopTest, ContinuousRunWrapsToZero) {
  EXPECT_EQ(run("key alt-e\nwait 599m\nsnapshot wrapped\nwait 1m\nsnapshot next\n", at(12, 0, 0),
                [] { settings.continuous = "j"; }),
            0);
  EXPECT_EQ(seen["wrapped"].sampleNo, 0);
  EXPECT_EQ(seen["wrapped"].passNo, 0);
  EXPECT_EQ(seen["wrapped"].runState, "ON");
  EXPECT_EQ(seen["next"].sampleNo, 1);
}

TEST_F(MainLoopTest, WeiterTakesOneSampleThenTheLimitStopsAgain) {
  // The run stopped at 22:00; Alt-W resumes it at the next step, 22:01.
  EXPECT_EQ(run("key alt-e\nwait 600m\nkey alt-w\nsnapshot waiting\nwait 1m\nsnapshot resumed\n"
                "wait 1m\nsnapshot next\nwait 1m\nsnapshot stopped\n"),
            0);
  EXPECT_EQ(seen["waiting"].sampleNo, 601);
  EXPECT_EQ(seen["waiting"].runState, "WEITER");
  EXPECT_EQ(seen["resumed"].sampleNo, 602);
  EXPECT_EQ(seen["resumed"].runState, "ON");
  EXPECT_EQ(seen["next"].sampleNo, 603);
  EXPECT_EQ(seen["next"].runState, "STOP");
  EXPECT_EQ(seen["stopped"].runState, "");
}

TEST_F(MainLoopTest, WeiterDrawsTheStopItem) {
  EXPECT_EQ(run("key alt-e\nwait 600m\nkey alt-w\nwait 1m\nsnapshot resumed\n"), 0);
  EXPECT_EQ(testing_support::screenText(18, 1, 6), "Stop  ");
  const auto& t = machine().screen.cell(19, 1);
  EXPECT_EQ(t.foreground, 4);
  EXPECT_EQ(t.background, 7);
  EXPECT_EQ(machine().screen.cell(18, 1).foreground, 0);
  EXPECT_EQ(machine().screen.foreground(), 10);
  EXPECT_EQ(machine().screen.background(), 13 & 7);
}

TEST_F(MainLoopTest, StopWithoutARunOnlyWritesStop) {
  EXPECT_EQ(run("key alt-t\nsnapshot a\n"), 0);
  EXPECT_EQ(seen["a"].runState, "");
  EXPECT_EQ(seen["a"].sampleNo, 0);
  EXPECT_EQ(seen["a"].passNo, 0);
  EXPECT_EQ(testing_support::screenText(42, 25, 5), "Stop:");
}

TEST_F(MainLoopTest, MinusKeyEndsTheProgramAfterTheTurn) {
  // Alt-E starts the run in the first turn; '-' is read in the second and ends it there,
  // before the snapshot.
  EXPECT_EQ(run("key alt-e -\nsnapshot never\n"), 0);
  EXPECT_EQ(seen.count("never"), 0u);
  EXPECT_EQ(sampleNo, 2);
  EXPECT_EQ(machine().screen.foreground(), 7);
  EXPECT_EQ(machine().screen.background(), 0);
  EXPECT_EQ(machine().screen.cursorColumn(), 1);
}

TEST_F(MainLoopTest, ChangingTheUnitTakesEffectAtOnce) {
  // As the options form would: the unit changes inside a command, and the loop turns after it.
  onSnapshot = [](std::string_view name) {
    if (name != "switch") return;
    settings.xUnit = "s";
    testing_support::pushKeys("x");
  };
  EXPECT_EQ(run("key alt-e\nwait 1m\nsnapshot switch\nwait 1s\nsnapshot after\n"), 0);
  EXPECT_EQ(seen["switch"].sampleNo, 3);
  // Unit "s": a sample at every hundredth of the second that follows.
  EXPECT_EQ(seen["after"].sampleNo, 3 + 100);
}

TEST_F(MainLoopTest, RunGoesOnAtTheNextStepAfterALongCommand) {
  // The options form waits five minutes at its first question while a run is on; when it
  // closes, the next turn is the next step, and one sample a minute follows.
  EXPECT_EQ(run("key alt-e\nwait 2m\nkey alt-o\nwait 5m\nkey j\nsnapshot closed\nwait 10m\n"
                "snapshot later\n",
                at(12, 0, 30)),
            0);
  // 12:00:30 (two, the first turn is a step), 12:01, 12:02, then 12:07:30 right after the form.
  EXPECT_EQ(seen["closed"].sampleNo, 5);
  EXPECT_EQ(seen["closed"].lastSampleTime, (platform::ClockTime{12, 7, 30, 0}));
  EXPECT_EQ(seen["later"].sampleNo, 5 + 10);
}

TEST_F(MainLoopTest, RunGoesOnAcrossMidnight) {
  EXPECT_EQ(run("key alt-e\nwait 5m\nsnapshot a\n", at(23, 58, 0)), 0);
  // 23:58 (two), 23:59, 0:00, 0:01, 0:02, 0:03.
  EXPECT_EQ(seen["a"].sampleNo, 7);
  EXPECT_EQ(seen["a"].runState, "ON");
}

TEST_F(MainLoopTest, UnitSecondsGoesOnAcrossTheFullHour) {
  EXPECT_EQ(
      run("key alt-e\nwait 1s\nsnapshot a\n", at(12, 59, 59, 50), [] { settings.xUnit = "s"; }), 0);
  // Two at 12:59:59.50, then one at each hundredth up to 13:00:00.50, 0:00.00 included.
  EXPECT_EQ(seen["a"].sampleNo, 102);
}

TEST_F(MainLoopTest, UnitSecondsSamplesAHundredTimesASecond) {
  // The key of unit "s" has no hour: 8:00:00.00 gives 0 like the start, so begin later.
  EXPECT_EQ(run("key alt-e\nwait 5s\nsnapshot a\n", at(8, 0, 0, 50), [] { settings.xUnit = "s"; }),
            0);
  EXPECT_EQ(seen["a"].sampleNo, 2 + 500);
}

TEST_F(MainLoopTest, StartSequenceSetsTheDefaults) {
  EXPECT_EQ(run("snapshot a\n"), 0);
  EXPECT_EQ(settings.displayMode, "A");
  EXPECT_EQ(settings.channelCount, 1);
  EXPECT_EQ(settings.xUnit, "h");
  EXPECT_EQ(settings.portBase, 760);
  EXPECT_EQ(settings.continuous, "n");
  EXPECT_EQ(seen["a"].runState, "");
  EXPECT_EQ(seen["a"].sampleNo, 0);
  EXPECT_EQ(seen["a"].passNo, 0);
  for (int n = 1; n <= kChannels; ++n)
    EXPECT_EQ(channelTable[n].value, 0.0);
  EXPECT_EQ(channelTable[4].ControlWord, "111101111011");
  EXPECT_EQ(channelTable[4].traceColour, 12);
  EXPECT_EQ(channelTable[6].traceColour, 2);
  EXPECT_EQ(channelTable[8].traceColour, 14);
  EXPECT_EQ(plotArea.width, 600);
  EXPECT_EQ(plotArea.originX, 0);
}

}  // namespace
