// The sample sinks: the record formed once per report, the table told in its order whatever
// order the sinks came in, each feature in its own slot, and the features reading the sample
// they are handed, not the system's records.
#include "app/common/sample_sinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/alarm/alarm.h"
#include "app/recording/sample_recorder.h"
#include "platform/machine.h"
#include "records/run_state.h"
#include "records/settings.h"
#include "support/form_script.h"
#include "support/machine_fixture.h"

namespace {

using app::SinkSlot;

struct Tally {
  std::string* log;
  char name;
  long number = -1;  // the number of the sample last seen
};

void note(void* context, const app::Sample& sample) {
  auto* tally = static_cast<Tally*>(context);
  *tally->log += tally->name;
  tally->number = sample.number;
}

class SampleSinksTest : public testing_support::MachineTest {
 protected:
  void TearDown() override {
    for (std::size_t slot = 0; slot < app::kSinkSlots; ++slot)
      app::setSampleSink(static_cast<SinkSlot>(slot), nullptr, nullptr);
    testing_support::MachineTest::TearDown();
  }
  std::string log;
};

TEST_F(SampleSinksTest, TheTableTellsRecorderAlarmPublisherWatchFollowerWhateverTheyCameIn) {
  Tally recorder{&log, 'R'}, alarm{&log, 'A'}, publisher{&log, 'P'}, watch{&log, 'W'},
      follower{&log, 'F'};
  EXPECT_EQ(platform::machine().sampleObserver, nullptr);
  // Set last to first.
  app::setSampleSink(SinkSlot::Follower, &note, &follower);
  app::setSampleSink(SinkSlot::Watch, &note, &watch);
  app::setSampleSink(SinkSlot::Publisher, &note, &publisher);
  app::setSampleSink(SinkSlot::Alarm, &note, &alarm);
  app::setSampleSink(SinkSlot::Recorder, &note, &recorder);
  sampleNo = 5;
  platform::reportSample();
  EXPECT_EQ(log, "RAPWF");
  for (const Tally* t : {&recorder, &alarm, &publisher, &watch, &follower})
    EXPECT_EQ(t->number, 4) << t->name;  // the one sample, as the screens number it

  // Emptying a slot keeps the others' order; another context does not empty it.
  app::clearSampleSink(SinkSlot::Alarm, &alarm);
  app::clearSampleSink(SinkSlot::Recorder, &publisher);
  platform::reportSample();
  EXPECT_EQ(log, "RAPWFRPWF");
  app::clearSampleSink(SinkSlot::Recorder, &recorder);
  app::clearSampleSink(SinkSlot::Publisher, &publisher);
  app::clearSampleSink(SinkSlot::Watch, &watch);
  EXPECT_NE(platform::machine().sampleObserver, nullptr);
  app::clearSampleSink(SinkSlot::Follower, &follower);
  EXPECT_EQ(platform::machine().sampleObserver, nullptr);
}

TEST_F(SampleSinksTest, EachFeatureTakesItsOwnSlot) {
  app::SampleRecorder recorder;
  app::AlarmDetector alarms;
  app::installAlarmDetector(&alarms);
  app::installSampleRecorder(&recorder);
  EXPECT_EQ(app::sampleSinkContext(SinkSlot::Recorder), &recorder);
  EXPECT_EQ(app::sampleSinkContext(SinkSlot::Alarm), &alarms);
  EXPECT_EQ(app::sampleSinkContext(SinkSlot::Publisher), nullptr);
  app::installSampleRecorder(nullptr);
  EXPECT_EQ(app::sampleSinkContext(SinkSlot::Recorder), nullptr);
  EXPECT_EQ(app::sampleSinkContext(SinkSlot::Alarm), &alarms);
}

TEST_F(SampleSinksTest, TheSampleIsFormedFromTheRecordsOnce) {
  RunState = kRunOn;
  passNo = 3;
  sampleNo = 601;
  currentTime = {23, 59, 59, 99};
  settings.channelCount = 12;  // more than the converter has: its eight
  for (int n = 1; n <= kChannels; ++n)
    channelTable[n].value = 0.5 * n;
  const app::Sample sample = app::currentSample();
  EXPECT_TRUE(sample.runOn);
  EXPECT_EQ(sample.pass, 3);
  EXPECT_EQ(sample.number, 600);
  EXPECT_EQ(sample.instant.time, (platform::ClockTime{23, 59, 59, 99}));
  EXPECT_EQ(sample.instant.date, (platform::CalendarDate{2000, 1, 1}));
  EXPECT_FALSE(sample.instant.hasOffset);  // the virtual clock
  EXPECT_EQ(sample.channelCount, kChannels);
  EXPECT_EQ(sample.values[0], 0);
  for (int n = 1; n <= kChannels; ++n)
    EXPECT_EQ(sample.values[static_cast<std::size_t>(n)], 0.5 * n);
  settings.channelCount = 2;
  RunState.clear();
  const app::Sample idle = app::currentSample();
  EXPECT_FALSE(idle.runOn);
  EXPECT_EQ(idle.channelCount, 2);
  EXPECT_EQ(idle.values[3], 0);
}

void noteNumber(void* context, const app::Sample& sample) {
  if (sample.runOn) static_cast<std::vector<long>*>(context)->push_back(sample.number);
}

// The sample's number is the one the screens show with it: both displays raise sampleNo by
// the time the sample is reported (the readout after showing it, the plot before), so a run
// counts 0, 1, 2 ... in either display.
TEST_F(SampleSinksTest, ARunNumbersItsSamplesFromZeroInBothDisplays) {
  for (const char* display : {"", "key alt-g\n"}) {
    std::vector<long> numbers;
    app::setSampleSink(SinkSlot::Follower, &noteNumber, &numbers);
    const std::string script = testing_support::formScript({{11, "m"}}, "n") + display +
                               "key alt-e\nwait 5s\nkey alt-t\nwait 2s\n";
    EXPECT_EQ(testing_support::runScript(script), 0) << display;
    app::clearSampleSink(SinkSlot::Follower, &numbers);
    ASSERT_GE(numbers.size(), 5u) << display;
    for (std::size_t k = 0; k < numbers.size(); ++k)
      EXPECT_EQ(numbers[k], static_cast<long>(k)) << display << " sample " << k;
  }
}

void noteAlarm(void* context, const app::Alarm& alarm) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(alarm.channel) + " " +
                                                             std::to_string(alarm.value) + " " +
                                                             std::string(alarm.time));
}

TEST_F(SampleSinksTest, TheAlarmReadsTheSampleNotTheRecords) {
  setDefaults();     // warn levels 1.00 and 1.45
  RunState.clear();  // the records say: no run, no channels, nothing outside
  settings.channelCount = 0;
  app::AlarmDetector alarms;
  std::vector<std::string> seen;
  alarms.addObserver(&noteAlarm, &seen);
  app::Sample sample;
  sample.instant = {{2024, 10, 27}, {2, 59, 59, 0}, true, 120};
  sample.runOn = true;
  sample.pass = 1;
  sample.number = 0;
  sample.channelCount = 2;
  sample.values = {0, 1.2, 1.5};
  alarms.checkSample(sample);
  EXPECT_EQ(seen, std::vector<std::string>{"2 1.500000 2024-10-27T02:59:59.00+02:00"});
}

}  // namespace
