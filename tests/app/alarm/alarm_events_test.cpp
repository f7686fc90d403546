// The alarm's raise and clear: hysteresis, delays, a new run, the program's end, rate of change,
// stale data and reminders, on signals whose events are worked out by hand.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/alarm/alarm.h"
#include "core/main_loop.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

// An event as "SECOND EVENT LIMIT VALUE [DURATION EXTREME]"; the second counts from 10:00:00.
void noteEvent(void* context, const app::Alarm& alarm) {
  auto* seen = static_cast<std::vector<std::string>*>(context);
  const std::string names[] = {"alarm", "ende", "erinnerung"};
  const int second = alarm.instant.time.minute * 60 + alarm.instant.time.second;
  char value[32];
  std::snprintf(value, sizeof value, "%.2f", alarm.value);
  std::string line = std::to_string(second) + " " + names[static_cast<int>(alarm.event)] + " " +
                     std::string(app::alarmLimitName(alarm.limit)) + " " +
                     (alarm.limit == app::AlarmLimit::Stale ? std::string("-") : value);
  if (alarm.event != app::AlarmEvent::Raise) {
    char tail[64];
    std::snprintf(tail, sizeof tail, " %.2f %.2f",
                  static_cast<double>(alarm.durationHundredths) / 100, alarm.extreme);
    line += tail;
  }
  if (alarm.atEnd) line += " programmende";
  seen->push_back(line);
}

class AlarmEventsTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    testing_support::MachineTest::SetUp();
    setDefaults();  // warn levels 1.00 and 1.45
    settings.channelCount = 1;
    RunState = "ON";
    passNo = 1;
  }
  // One sample a second from 10:00:00 with channel 1 reading `values[k]` at second k.
  std::vector<std::string> run(const app::AlarmOptions& options, const std::vector<double>& values,
                               bool finish = false) {
    app::AlarmDetector detector;
    std::vector<std::string> seen;
    detector.configure(options);
    detector.addObserver(&noteEvent, &seen);
    for (std::size_t k = 0; k < values.size(); ++k)
      take(detector, static_cast<int>(k), values[k]);
    if (finish) detector.finish();
    return seen;
  }
  // Sample `number` of the run (unless given, the second) at `second`.
  void take(app::AlarmDetector& detector, int second, double value, std::uint64_t emptyReads = 0,
            int number = -1) {
    currentTime = platform::clockTimeOf(testing_support::at(10, 0, 0) +
                                        static_cast<std::uint32_t>(second) * 100u);
    sampleNo = static_cast<std::int16_t>((number < 0 ? second : number) + 1);
    channelTable[1].value = value;
    app::Sample sample = app::currentSample();
    sample.emptyBusReads = emptyReads;
    detector.checkSample(sample);
  }
};

app::AlarmOptions pairs(double hysteresis, std::int64_t delayMs, std::int64_t clearDelayMs) {
  app::AlarmOptions options;
  options.hysteresisVolts = hysteresis;
  options.delayMs = delayMs;
  options.clearDelayMs = clearDelayMs;
  options.pairs = true;
  return options;
}

struct SignalCase {
  const char* name;
  app::AlarmOptions options;
  std::vector<double> values;
  std::vector<std::string> expected;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class AlarmSignals : public AlarmEventsTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(AlarmSignals, GiveTheEventsWorkedOutByHand) {
  const SignalCase& c = GetParam();
  EXPECT_EQ(run(c.options, c.values), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmSignals,
    testing::Values(
        // A step down to 0.9 V at second 3 and back up at 13: the raise once it lasted 2 s
        // (second 5), the clear once the return lasted 2 s (second 15), 12 s after it began.
        SignalCase{
            "step",
            pairs(0.05, 2000, 2000),
            {1.2, 1.2, 1.2, 0.9, 0.9, 0.9, 0.8, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 1.2, 1.2, 1.2, 1.2},
            {"5 alarm min 0.90", "15 ende min 1.20 12.00 0.80"}},
        // Up through both levels without delays: below at once, 1.0 V is not back (the clear
        // level is 1.05 V), 1.1 V is; above from 1.5 V, 1.5 V again is not back, 1.38 V is
        // (clear level 1.40 V).
        SignalCase{"ramp through both levels",
                   pairs(0.05, 0, 0),
                   {0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.5, 1.38, 1.3},
                   {"0 alarm min 0.90", "2 ende min 1.10 2.00 0.90", "6 alarm max 1.50",
                    "9 ende max 1.38 3.00 1.60"}},
        // Two spikes, of 2 s and of 4 s, with a delay of 3 s: the first never rings, the
        // second rings when it has lasted 3 s (second 8, from second 5) and clears at once.
        SignalCase{"spikes shorter and longer than the delay",
                   pairs(0, 3000, 0),
                   {1.2, 0.5, 0.5, 1.2, 1.2, 0.5, 0.5, 0.5, 0.4, 1.2, 1.2},
                   {"8 alarm min 0.40", "9 ende min 1.20 4.00 0.40"}},
        // Noise around the warn minimum: the plain alarm rings at every dip, the hysteresis
        // keeps one excursion until the reading is 0.05 V above it.
        SignalCase{
            "noise, plain alarm",
            app::AlarmOptions{},
            {0.99, 1.01, 0.98, 1.02, 0.99, 1.03, 0.97, 1.01, 1.2},
            {"0 alarm min 0.99", "2 alarm min 0.98", "4 alarm min 0.99", "6 alarm min 0.97"}},
        SignalCase{"noise, hysteresis",
                   pairs(0.05, 0, 0),
                   {0.99, 1.01, 0.98, 1.02, 0.99, 1.03, 0.97, 1.01, 1.2},
                   {"0 alarm min 0.99", "8 ende min 1.20 8.00 0.97"}},
        // A clear delay longer than a return: the excursion goes on through the short return.
        SignalCase{"return shorter than the clear delay",
                   pairs(0, 0, 3000),
                   {0.9, 1.2, 1.2, 0.9, 1.2, 1.2, 1.2, 1.2},
                   {"0 alarm min 0.90", "7 ende min 1.20 7.00 0.90"}}),
    [](const testing::TestParamInfo<SignalCase>& param) {
      std::string name;
      for (const char c : std::string(param.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(AlarmEventsTest, AnExcursionOpenAtTheEndClosesThereMarkedSoAndAPendingOneIsForgotten) {
  app::AlarmOptions options = pairs(0.05, 2000, 0);
  EXPECT_EQ(
      run(options, {1.2, 0.9, 0.9, 0.9, 0.8}, true),
      (std::vector<std::string>{"3 alarm min 0.90", "4 ende min 0.80 3.00 0.80 programmende"}));
  // Still pending at the end: nothing was raised, nothing is closed.
  EXPECT_TRUE(run(options, {1.2, 0.9, 0.9}, true).empty());
  // The plain alarm has no clear at the end.
  EXPECT_EQ(run(app::AlarmOptions{}, {1.2, 0.9, 0.9}, true),
            (std::vector<std::string>{"1 alarm min 0.90"}));
}

TEST_F(AlarmEventsTest, ANewRunForgetsWhatIsPendingAndKeepsWhatIsOpen) {
  app::AlarmDetector detector;
  std::vector<std::string> seen;
  detector.configure(pairs(0, 2000, 0));
  detector.addObserver(&noteEvent, &seen);
  take(detector, 0, 0.9);
  take(detector, 1, 0.9);
  take(detector, 2, 0.9);  // raised: 2 s outside
  // A new run (number 0, pass 2) while it is open: no second raise.
  passNo = 2;
  take(detector, 4, 0.8, 0, 0);
  take(detector, 5, 1.2, 0, 1);  // back: the clear
  EXPECT_EQ(seen, (std::vector<std::string>{"2 alarm min 0.90", "5 ende min 1.20 5.00 0.80"}));
}

TEST_F(AlarmEventsTest, ARateOfChangeRaisesWhileTheChangeWithinTheWindowIsTooLarge) {
  app::AlarmOptions options;
  options.rateVolts = 0.25;
  options.rateWindowMs = 4000;
  options.pairs = true;
  settings.warnMax = 2;  // no level alarm
  // Each reading against the one 4 s before: steady at 1.2 V, a step to 1.3 V (0.1 V: no
  // alarm), then 0.1 V a second. Second 6 is 0.2 V above second 2, second 7 0.3 V above
  // second 3 (the raise), 8 and 9 are 0.3 V above 4 and 5, 10 only 0.2 V above 6 (the clear).
  const std::vector<std::string> seen =
      run(options, {1.2, 1.2, 1.2, 1.2, 1.3, 1.3, 1.4, 1.5, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6, 1.6});
  EXPECT_EQ(seen,
            (std::vector<std::string>{"7 alarm anstieg 1.50", "10 ende anstieg 1.60 3.00 0.30"}));
}

TEST_F(AlarmEventsTest, StaleDataRaisesOnceAfterItsTimeAndTheNextValidSampleClearsIt) {
  app::AlarmOptions options;
  options.staleMs = 3000;
  options.staleZero = true;
  options.pairs = true;
  settings.warnMin = 0;  // no level alarm for 0 V
  app::AlarmDetector detector;
  std::vector<std::string> seen;
  detector.configure(options);
  detector.addObserver(&noteEvent, &seen);
  take(detector, 0, 1.2, 0);
  take(detector, 1, 1.2, 0);
  // From second 2 the port finds nothing behind it: the empty bus reads grow.
  for (int s = 2; s <= 6; ++s)
    take(detector, s, 0.0, static_cast<std::uint64_t>(s) * 88);
  take(detector, 7, 1.2, 6 * 88);  // a valid sample again
  // Then the empty bus with a device that still answers: 0 V on every channel.
  for (int s = 8; s <= 12; ++s)
    take(detector, s, 0.0, 6 * 88);
  detector.finish();
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "4 alarm keine Messwerte -", "7 ende keine Messwerte - 6.00 0.00",
                "10 alarm keine Messwerte -", "12 ende keine Messwerte - 5.00 0.00 programmende"}));
}

TEST_F(AlarmEventsTest, ZeroReadingsAreValidWithoutStaleZero) {
  app::AlarmOptions options;
  options.staleMs = 3000;
  options.pairs = true;
  settings.warnMin = 0;  // no level alarm for 0 V
  EXPECT_TRUE(run(options, {1.2, 0, 0, 0, 0, 0, 0}).empty());
}

TEST_F(AlarmEventsTest, ARepeatRemindsWhileTheExcursionStaysOpenAndOnlyTheObserversHearIt) {
  app::AlarmOptions options = pairs(0, 0, 0);
  options.repeatMs = 3000;
  EXPECT_EQ(
      run(options, {0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 1.2}),
      (std::vector<std::string>{"0 alarm min 0.90", "3 erinnerung min 0.90 3.00 0.90",
                                "6 erinnerung min 0.90 6.00 0.90", "7 ende min 1.20 7.00 0.90"}));
}

}  // namespace

namespace {

struct Stalls {
  std::mutex mutex;
  std::vector<std::string> told;  // "EVENT LIMIT"
};

void noteStall(void* context, const app::Alarm& alarm) {
  auto* stalls = static_cast<Stalls*>(context);
  const std::lock_guard lock(stalls->mutex);
  stalls->told.push_back(std::string(alarm.event == app::AlarmEvent::Raise ? "alarm " : "other ") +
                         std::string(app::alarmLimitName(alarm.limit)));
}

TEST_F(AlarmEventsTest, TheStallWatchRaisesWhenSamplesStopComingButNotAfterTheRunsEnd) {
  app::AlarmOptions options;
  options.staleMs = 20;
  options.pairs = true;
  settings.xUnit = "s";  // a sample is due 10 ms after the one before
  app::AlarmDetector detector;
  detector.configure(options);
  Stalls stalls;
  std::vector<std::string> seen;
  detector.addObserver(&noteEvent, &seen);
  detector.watchForStalls(&noteStall, &stalls, true);
  // A sample, then the run's end: no sample is due, nothing is raised.
  take(detector, 0, 1.2);
  platform::reportRunEnded();
  std::this_thread::sleep_for(std::chrono::milliseconds{200});
  {
    const std::lock_guard lock(stalls.mutex);
    EXPECT_TRUE(stalls.told.empty());
  }
  // A sample of a run that goes on, then none: the watch raises once, on its thread.
  take(detector, 1, 1.2);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds{10};
  for (;;) {
    {
      const std::lock_guard lock(stalls.mutex);
      if (!stalls.told.empty() || std::chrono::steady_clock::now() >= until) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  detector.stopStallWatch();
  EXPECT_EQ(stalls.told, (std::vector<std::string>{"alarm keine Messwerte"}));
  // The next sample gives the list and the observers the raise, marked late, and its clear.
  EXPECT_TRUE(seen.empty());
  take(detector, 30, 1.2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("alarm keine Messwerte"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("ende keine Messwerte"), std::string::npos) << seen[1];
}

}  // namespace
