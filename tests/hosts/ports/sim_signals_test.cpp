// The simulated converter's signals: the --sim parser, the signal shapes and the defaults.
#include "hosts/ports/sim_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using hosts::Signal;
using hosts::SignalKind;
using hosts::SignalSet;

// Times are in milliseconds, the unit of spanMs and of the clock value given to signalVolts.
constexpr std::int64_t kMinute = 60000;
constexpr std::int64_t kHour = 60 * kMinute;

TEST(SimSignals, ParsesEverySignalKind) {
  struct Case {
    const char* text;
    int channel;
    Signal expected;
  };
  // The meaning of a and b depends on the kind: the value for a constant, mean and amplitude for a
  // sine, start and end for a ramp, mean and spread for noise. A battery uses only the span, which
  // is 10 hours when the text gives none. Durations become milliseconds, so 1.5s is 1500 and 5m is
  // 300000.
  const Case cases[] = {
      {"1=const:2.5", 1, {SignalKind::Constant, 2.5, 0, 0}},
      {"8=const:-0.25", 8, {SignalKind::Constant, -0.25, 0, 0}},
      {"2=sine:1:0.5:1.5s", 2, {SignalKind::Sine, 1, 0.5, 1500}},
      {"3=ramp:0:5:5m", 3, {SignalKind::Ramp, 0, 5, 5 * kMinute}},
      {"4=noise:1.2:0.01", 4, {SignalKind::Noise, 1.2, 0.01, 0}},
      {"5=battery", 5, {SignalKind::Battery, 0, 0, 10 * kHour}},
      {"6=battery:90s", 6, {SignalKind::Battery, 0, 0, 90000}},
  };
  for (const Case& c : cases) {
    SignalSet signals = hosts::defaultSignals();
    // The copy lets the loop check that the other channels keep their defaults. Channels count
    // from 1 in the text, the array from 0.
    const SignalSet before = signals;
    std::string error;
    ASSERT_TRUE(hosts::parseSimSignals(c.text, signals, error)) << c.text << ": " << error;
    for (int n = 1; n <= hosts::kSimChannels; ++n) {
      const Signal& s = signals[static_cast<std::size_t>(n - 1)];
      const Signal& want = n == c.channel ? c.expected : before[static_cast<std::size_t>(n - 1)];
      EXPECT_EQ(s.kind, want.kind) << c.text << " channel " << n;
      EXPECT_EQ(s.a, want.a) << c.text << " channel " << n;
      EXPECT_EQ(s.b, want.b) << c.text << " channel " << n;
      EXPECT_EQ(s.spanMs, want.spanMs) << c.text << " channel " << n;
    }
  }
}

// Entries apply from left to right: channel 1 is set to 1 V and then to 3 V, while channel 7
// between them keeps its own entry.
TEST(SimSignals, AListSetsSeveralChannelsAndTheLastWins) {
  SignalSet signals = hosts::defaultSignals();
  std::string error;
  ASSERT_TRUE(hosts::parseSimSignals("1=const:1,7=const:2,1=const:3", signals, error)) << error;
  EXPECT_EQ(signals[0].a, 3);
  EXPECT_EQ(signals[6].a, 2);
}

TEST(SimSignals, AMalformedListNamesTheBadPartAndChangesNothing) {
  struct Case {
    const char* text;
    const char* named;  // the part the message must name
  };
  // A bad value is quoted as it was typed, while a wrong number of arguments is answered with the
  // form expected. A duration needs a unit and must be above zero, so '10', '0s' and '-1s' all
  // fail. A noise spread may not be negative, though a constant may.
  const Case cases[] = {
      {"1=const:2.5,,2=const:1", "leerer Eintrag"},
      {"const:2.5", "'const:2.5'"},
      {"9=const:1", "'9'"},
      {"0=const:1", "'0'"},
      {"12=const:1", "'12'"},
      {"=const:1", "''"},
      {"1=square:1", "'square'"},
      {"1=const", "const:V"},
      {"1=const:1:2", "const:V"},
      {"1=const:x", "'x'"},
      {"1=const:1.5V", "'1.5V'"},
      {"1=const:nan", "'nan'"},
      {"2=sine:1:0.5", "sine:MITTEL:AMPLITUDE:PERIODE"},
      {"2=sine:1:0.5:10", "'10'"},
      {"2=sine:1:0.5:0s", "'0s'"},
      {"2=sine:1:a:1s", "'a'"},
      {"3=ramp:0:5:-1s", "'-1s'"},
      {"4=noise:1:-0.1", "'-0.1'"},
      {"5=battery:", "''"},
      {"5=battery:1h:2h", "battery[:DAUER]"},
      {"6=const:1,7=ramp:0:1:5x", "'5x'"},
  };
  for (const Case& c : cases) {
    SignalSet signals = hosts::defaultSignals();
    std::string error;
    EXPECT_FALSE(hosts::parseSimSignals(c.text, signals, error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << ": " << error;
    // The last row is the one that matters here: its entry for channel 6 is valid and the error
    // comes only with channel 7. A parser that stored entries as it read them would leave channel
    // 6 a constant of 1 V.
    EXPECT_EQ(signals[5].kind, hosts::defaultSignals()[5].kind) << c.text;
    EXPECT_EQ(signals[5].a, hosts::defaultSignals()[5].a) << c.text;
  }
}

TEST(SimSignals, ShapesFollowTheClock) {
  // With a period of 4000 ms the crest falls at 1000 and the trough at 3000; 5000 is the crest
  // again, one period later.
  const Signal sine{SignalKind::Sine, 1.0, 0.5, 4000};
  EXPECT_NEAR(hosts::signalVolts(sine, 1, 0), 1.0, 1e-12);
  EXPECT_NEAR(hosts::signalVolts(sine, 1, 1000), 1.5, 1e-12);
  EXPECT_NEAR(hosts::signalVolts(sine, 1, 3000), 0.5, 1e-12);
  EXPECT_NEAR(hosts::signalVolts(sine, 1, 5000), 1.5, 1e-12);
  // A quarter of the span gives a quarter of the rise: 1 + 2 * 0.25 = 1.5.
  const Signal ramp{SignalKind::Ramp, 1.0, 3.0, 10000};
  EXPECT_EQ(hosts::signalVolts(ramp, 1, 0), 1.0);
  EXPECT_EQ(hosts::signalVolts(ramp, 1, 2500), 1.5);
  EXPECT_EQ(hosts::signalVolts(ramp, 1, 10000), 3.0);
  EXPECT_EQ(hosts::signalVolts(ramp, 1, 99000), 3.0);  // then holds
  const Signal constant{SignalKind::Constant, 4.2, 0, 0};
  EXPECT_EQ(hosts::signalVolts(constant, 3, 123456), 4.2);
}

TEST(SimSignals, NoiseIsDeterministicWithItsMeanAndSpread) {
  const Signal noise{SignalKind::Noise, 1.0, 0.1, 0};
  EXPECT_EQ(hosts::signalVolts(noise, 2, 777), hosts::signalVolts(noise, 2, 777));
  // The channel goes into the hash, so two noise channels do not draw the same trace.
  EXPECT_NE(hosts::signalVolts(noise, 2, 777), hosts::signalVolts(noise, 3, 777));
  // The values of the fixed seed (worked out apart from this code, with the same hash and
  // Box-Muller step): any other seed, or none, gives others.
  EXPECT_NEAR(hosts::signalVolts(noise, 2, 0), 1.0683904151911716, 1e-12);
  EXPECT_NEAR(hosts::signalVolts(noise, 2, 777), 0.8423851965478466, 1e-12);
  EXPECT_NEAR(hosts::signalVolts(noise, 3, 777), 0.9980880770655228, 1e-12);
  EXPECT_NEAR(hosts::signalVolts(noise, 5, 60000), 1.0385205423819321, 1e-12);
  double sum = 0;
  double squares = 0;
  constexpr int kCount = 100000;
  // Each millisecond gives one sample. The mean of 100000 samples with spread 0.1 has a standard
  // error of about 0.0003, so the limit of 0.002 is wide, and the fixed seed gives the same result
  // on each run.
  for (int ms = 0; ms < kCount; ++ms) {
    const double v = hosts::signalVolts(noise, 2, ms) - 1.0;
    sum += v;
    squares += v * v;
  }
  EXPECT_NEAR(sum / kCount, 0.0, 0.002);
  // The deviations are taken from the nominal mean of 1.0, not from the mean of the samples.
  EXPECT_NEAR(std::sqrt(squares / kCount), 0.1, 0.002);
}

TEST(SimSignals, BatteryDischargesOverAPlateauToAKnee) {
  const Signal cell{SignalKind::Battery, 0, 0, 10 * kHour};
  EXPECT_NEAR(hosts::signalVolts(cell, 1, 0), 1.42, 0.005);
  // 20, 50 and 80 percent of the span, all on the plateau.
  for (const std::int64_t at : {2 * kHour, 5 * kHour, 8 * kHour}) {
    const double v = hosts::signalVolts(cell, 1, at);
    EXPECT_GT(v, 1.2) << at;
    EXPECT_LT(v, 1.3) << at;
  }
  // The knee lies in the last half hour: above 1 V at 9.5 hours, below it at 10. After that the
  // voltage holds, so 12 hours reads the same as 10.
  EXPECT_LT(hosts::signalVolts(cell, 1, 10 * kHour), 1.0);
  EXPECT_GT(hosts::signalVolts(cell, 1, 10 * kHour - 30 * kMinute), 1.0);
  EXPECT_EQ(hosts::signalVolts(cell, 1, 12 * kHour), hosts::signalVolts(cell, 1, 10 * kHour));
  // Starts above any cell voltage, so the first sample passes. Equal neighbours are allowed, a
  // rise is not.
  double previous = 10;
  for (std::int64_t at = 0; at <= 10 * kHour; at += kMinute) {
    const double v = hosts::signalVolts(cell, 1, at);
    EXPECT_LE(v, previous) << at;
    previous = v;
  }
}

TEST(SimSignals, DefaultsShowEveryTraceAndMoveIt) {
  // The diagram's defaults: 0 to 2 V over 10 hours, 410 pixels high, a sample each minute
  // (periods that divide the minute would stand still).
  const SignalSet signals = hosts::defaultSignals();
  EXPECT_EQ(signals[0].kind, SignalKind::Battery);
  for (int n = 1; n <= hosts::kSimChannels; ++n) {
    // Both limits start outside the range of the diagram, so the first sample replaces them.
    double low = 100;
    double high = -100;
    for (std::int64_t at = 0; at <= 10 * kHour; at += kMinute) {
      const double v = hosts::signalVolts(signals[static_cast<std::size_t>(n - 1)], n, at);
      low = std::min(low, v);
      high = std::max(high, v);
    }
    // One pixel is 2 V / 410, about 0.0049 V. A margin of 0.05 V therefore keeps each trace some
    // 10 pixels off the lower and upper edges, where it could be taken for the frame.
    EXPECT_GT(low, 0.05) << "channel " << n;
    EXPECT_LT(high, 1.95) << "channel " << n;
    EXPECT_GT(high - low, 0.05) << "channel " << n;  // at least 10 pixels of movement
  }
}

}  // namespace
