// The real clock's waits and recorded times when the time of day jumps: the change to winter
// time and back, and a clock set back or forward by an hour, on a clock the test sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/common/observers.h"
#include "app/recording/recording_reader.h"
#include "app/recording/sample_recorder.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "hosts/common/real_clock.h"
#include "hosts/common/real_time_host.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

// The clock the test sets: the time of day (UTC seconds since 1970) and a monotonic count, in
// milliseconds; the time of day may jump at `jumpAtMs` of the monotonic count.
struct SetClock {
  std::int64_t realtimeMs = 0;
  std::int64_t monotonicMs = 0;
  std::int64_t jumpAtMs = -1;
  std::int64_t jumpByMs = 0;
  void advance(std::int64_t ms) {
    const std::int64_t before = monotonicMs;
    monotonicMs += ms;
    realtimeMs += ms;
    if (jumpAtMs >= 0 && before < jumpAtMs && monotonicMs >= jumpAtMs) realtimeMs += jumpByMs;
  }
};
SetClock setClock;

timespec readSetClock(clockid_t clock) {
  const std::int64_t ms = clock == CLOCK_MONOTONIC ? setClock.monotonicMs : setClock.realtimeMs;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000;
  return ts;
}

// A real-time host on the set clock: each wait for input lets the clock run on by its timeout.
class SetClockHost final : public hosts::RealTimeHost {
 public:
  bool graphicsAvailable() override { return false; }

 private:
  void service(int timeoutMs) override { setClock.advance(timeoutMs < 0 ? 1000 : timeoutMs); }
  int present() override { return -1; }
};

// Memory for the recorder's lines.
struct Lines {
  std::string bytes;
};
class MemoryFile final : public app::RecordFile {
 public:
  explicit MemoryFile(Lines& lines) : lines_(lines) {}
  Opened open(const std::string&) override { return {}; }
  int append(std::string_view b) override {
    lines_.bytes.append(b);
    return 0;
  }
  int close() override { return 0; }

 private:
  Lines& lines_;
};

std::vector<std::int64_t> sampleMs;  // the monotonic count at each sample
void noteSample(void*, const app::Sample&) {
  sampleMs.push_back(setClock.monotonicMs);
}

class ClockChangeTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) oldTz_ = tz;
    hosts::setClockReader(&readSetClock);
    sampleMs.clear();
  }
  void TearDown() override {
    app::installSampleRecorder(nullptr);
    app::clearSampleSink(app::SinkSlot::Follower, &sampleMs);
    hosts::setClockReader(nullptr);
    if (hadTz_) {
      setenv("TZ", oldTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    MachineTest::TearDown();
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(ClockChangeTest, ATimeOfDayThatJumpsCostsNoStallAndRecordedTimesReadBack) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
    GTEST_SKIP() << "no time zone data (tzdata) for Europe/Berlin";
  struct Case {
    const char* name;
    const char* tz;
    std::int64_t startUtcSeconds;  // the set clock at start
    std::int64_t jumpByMs;         // at 10 s into the run; 0 for none
    const char* firstTime;         // the recorded time of the run's first sample
    const char* timeAfter;         // a recorded time after the change
    bool readsBack;                // the reader takes the whole run
  };
  const Case cases[] = {
      // 2024-10-27 00:59:50 UTC is 02:59:50 CEST; at 01:00 UTC the clock shows 02:00 CET.
      {"winter time", "Europe/Berlin", 1729990790, 0, "2024-10-27T02:59:50.00+02:00",
       "2024-10-27T02:00:00.00+01:00", true},
      // 2024-03-31 00:59:50 UTC is 01:59:50 CET; at 01:00 UTC the clock shows 03:00 CEST.
      {"summer time", "Europe/Berlin", 1711846790, 0, "2024-03-31T01:59:50.00+01:00",
       "2024-03-31T03:00:00.00+02:00", true},
      // Set back by an hour at 12:00:00 UTC: the wait does not wait for the hour again. The
      // times then go back: the reader refuses that run, as it should.
      {"set back", "UTC", 1704110390, -3600 * 1000, "2024-01-01T11:59:50.00+00:00",
       "2024-01-01T11:00:00.00+00:00", false},
      {"set forward", "UTC", 1704110390, 3600 * 1000, "2024-01-01T11:59:50.00+00:00",
       "2024-01-01T13:00:00.00+00:00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("TZ", c.tz, 1);
    tzset();
    resetSystem();
    sampleMs.clear();
    setClock = {};
    setClock.realtimeMs = c.startUtcSeconds * 1000;
    setClock.monotonicMs = 5000;
    if (c.jumpByMs != 0) {
      setClock.jumpAtMs = setClock.monotonicMs + 10000;
      setClock.jumpByMs = c.jumpByMs;
    }
    SetClockHost host;
    machine().host = &host;
    Lines lines;
    app::SampleRecorder recorder(std::make_unique<MemoryFile>(lines));
    std::string error;
    ASSERT_TRUE(recorder.open("lauf.csv", error)) << error;
    app::installSampleRecorder(&recorder);
    app::setSampleSink(app::SinkSlot::Follower, &noteSample, &sampleMs);
    startMainLoop();
    settings.xUnit = "m";  // a sample every second
    testing_support::pushKeys("alt-e");
    const std::int64_t end = setClock.monotonicMs + 40000;
    while (setClock.monotonicMs < end)
      turnMainLoop();
    app::finishLineLogs({});
    app::installSampleRecorder(nullptr);
    app::clearSampleSink(app::SinkSlot::Follower, &sampleMs);
    machine().host = nullptr;

    // A sample every second of the monotonic clock, across the change too.
    ASSERT_GE(sampleMs.size(), 38u);
    for (std::size_t i = 1; i < sampleMs.size(); ++i)
      EXPECT_LE(sampleMs[i] - sampleMs[i - 1], 1010) << "after sample " << i - 1;
    EXPECT_NE(lines.bytes.find(std::string(c.firstTime) + ",1,0,"), std::string::npos)
        << lines.bytes.substr(0, 400);
    EXPECT_NE(lines.bytes.find(c.timeAfter), std::string::npos) << lines.bytes;

    // The reader takes the run's times as the offsets explain them.
    app::RecordingLineChecker checker;
    bool all = true;
    std::string why;
    std::size_t start = 0;
    // A time that goes back starts a new segment of the run, which is said.
    bool segment = false;
    while (start < lines.bytes.size() && all) {
      const std::size_t nl = lines.bytes.find('\n', start);
      app::RecordedLine line;
      bool isSample = false;
      all = checker.take(std::string_view(lines.bytes).substr(start, nl - start), line, isSample,
                         why);
      if (checker.newSegment()) {
        segment = true;
        EXPECT_NE(why.find("die Zeit geht zurück, ein neuer Abschnitt beginnt"), std::string::npos)
            << why;
      }
      start = nl + 1;
    }
    EXPECT_TRUE(all) << why;
    EXPECT_EQ(segment, !c.readsBack);
  }
}

TEST(RecordedTime, OldAndNewFormsRead) {
  struct Case {
    const char* time;
    bool reads;
    std::int64_t utcHundredths;  // 0: not checked
  };
  const Case cases[] = {
      {"2000-01-01T10:00:00.00", true, 94672080000},
      {"2000-01-01T10:00:00.00+02:00", true, 94672080000 - 2 * 360000},
      {"2000-01-01T10:00:00.00-05:30", true, 94672080000 + 5 * 360000 + 30 * 6000},
      {"2000-01-01T10:00:00.00Z", true, 94672080000},
      {"2000-01-01T10:00:00.00+2:00", false, 0},
      {"2000-01-01T10:00:00.00+02:60", false, 0},
      {"2000-01-01T10:00:00.00+02", false, 0},
      {"2000-01-01T10:00:00.00 ", false, 0},
  };
  for (const Case& c : cases) {
    app::RecordingLineChecker checker;
    app::RecordedLine line;
    bool isSample = false;
    std::string error;
    ASSERT_TRUE(checker.take(app::kRecordHeader.substr(0, app::kRecordHeader.size() - 1), line,
                             isSample, error))
        << error;
    const std::string text = std::string(c.time) + ",1,0,0,,,,,,,";
    EXPECT_EQ(checker.take(text, line, isSample, error), c.reads) << c.time << ": " << error;
    if (c.reads) {
      EXPECT_EQ(line.sample.utcHundredths, c.utcHundredths) << c.time;
      EXPECT_EQ(line.sample.hundredths, 94672080000) << c.time;
    }
  }
}

}  // namespace
