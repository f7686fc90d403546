// The warn alarm's detector: one alarm per excursion, a fresh start at each run, the observers
// of alarms and the host told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/alarm/alarm.h"
#include "core/main_loop.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

struct Seen {
  std::vector<std::string> alarms;  // "channel limit value time"
};

void noteAlarm(void* context, const app::Alarm& alarm) {
  static_cast<Seen*>(context)->alarms.push_back(
      std::to_string(alarm.channel) + (alarm.limit == app::AlarmLimit::Min ? " min " : " max ") +
      std::to_string(alarm.value) + " " + std::string(alarm.time));
}

class AlarmTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    testing_support::MachineTest::SetUp();
    setDefaults();  // warn levels 1.00 and 1.45
    settings.channelCount = 2;
    RunState = "ON";
    passNo = 1;
    currentTime = {10, 0, 0, 0};
    detector.addObserver(&noteAlarm, &seen);
  }
  // Takes a sample of readings `a` and `b` as sample `number` of the run.
  void sample(int number, double a, double b) {
    sampleNo = static_cast<std::int16_t>(number + 1);
    channelTable[1].value = a;
    channelTable[2].value = b;
    detector.checkSample(app::currentSample());
  }
  app::AlarmDetector detector;
  Seen seen;
};

TEST_F(AlarmTest, OneAlarmPerExcursionAndAFreshStartAtEachRun) {
  sample(0, 1.2, 1.2);   // inside
  sample(1, 0.9, 1.2);   // channel 1 below: an alarm
  sample(2, 0.5, 1.46);  // channel 1 still below: none; channel 2 above: an alarm
  sample(3, 1.5, 1.45);  // channel 1 from below to above without coming inside: none;
                         // channel 2 on its level: inside
  sample(4, 1.0, 1.9);   // channel 1 on its level: inside; channel 2 above again: an alarm
  sample(5, 0.99, 1.9);  // channel 1 below after being inside: an alarm
  RunState.clear();
  sample(6, 0.1, 0.1);  // no run: nothing
  RunState = "ON";
  passNo = 2;
  sample(0, 0.99, 1.2);  // a new run: channel 1 below at its first sample raises again
  passNo = 0;
  sample(0, 0.98, 1.2);  // the next pass of a continuous run is the same run: none
  EXPECT_EQ(seen.alarms, (std::vector<std::string>{
                             "1 min 0.900000 2000-01-01T10:00:00.00",
                             "2 max 1.460000 2000-01-01T10:00:00.00",
                             "2 max 1.900000 2000-01-01T10:00:00.00",
                             "1 min 0.990000 2000-01-01T10:00:00.00",
                             "1 min 0.990000 2000-01-01T10:00:00.00",
                         }));
  EXPECT_EQ(detector.raised(), 5u);
  EXPECT_EQ(host().alertCount(), 5u);
}

TEST_F(AlarmTest, ChannelsAboveTheCountAreNotWatched) {
  settings.channelCount = 1;
  sample(0, 1.2, 0.1);
  EXPECT_TRUE(seen.alarms.empty());
  detector.removeObserver(&seen);
  sample(1, 0.1, 0.1);
  EXPECT_TRUE(seen.alarms.empty());
  EXPECT_EQ(detector.raised(), 1u);
}

}  // namespace
