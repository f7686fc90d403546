// The sample recorder: its lines from the system's records, the run it follows, its file.
#include "app/recording/sample_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/run/program.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/file_size_limit.h"
#include "support/machine_fixture.h"
#include "support/working_directory.h"

using platform::Real;

namespace {

using testing_support::at;
using testing_support::readFile;

// A device in memory: what was appended, and room for only so many bytes.
struct MemoryDevice {
  std::string bytes;
  std::size_t capacity = std::string::npos;
  int openError = 0;
  bool closed = false;
};

class MemoryRecordFile final : public app::RecordFile {
 public:
  explicit MemoryRecordFile(MemoryDevice& device) : device_(device) {}
  Opened open(const std::string&) override {
    Opened o;
    o.error = device_.openError;
    o.empty = device_.bytes.empty();
    o.endsInLine = o.empty || device_.bytes.back() == '\n';
    return o;
  }
  int append(std::string_view b) override {
    // A full device takes nothing of the line that does not fit.
    if (device_.bytes.size() + b.size() > device_.capacity) return ENOSPC;
    device_.bytes.append(b);
    return 0;
  }
  int close() override {
    device_.closed = true;
    return 0;
  }

 private:
  MemoryDevice& device_;
};

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "the last line has no line end";
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

const std::string kHeader = "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8";

class SampleRecorderTest : public testing_support::MachineTest {
 protected:
  void TearDown() override {
    app::installSampleRecorder(nullptr);
    MachineTest::TearDown();
  }
  // A recorder on the memory device, open and installed.
  std::unique_ptr<app::SampleRecorder> recorder() {
    auto r = std::make_unique<app::SampleRecorder>(std::make_unique<MemoryRecordFile>(device));
    std::string error;
    EXPECT_TRUE(r->open("messung.csv", error)) << error;
    app::installSampleRecorder(r.get());
    return r;
  }
  // Runs the whole program on `script` with the clock at `clock`; returns how it ended.
  // `adjust` runs after the start sequence has set the defaults.
  platform::ProgramHalt run(std::string_view script, std::uint32_t clock = at(12, 0, 0),
                            const std::function<void()>& adjust = {}) {
    hosts::HeadlessHost::Options options;
    options.startHundredths = clock;
    useScript(script, options);
    try {
      startMainLoop();
      if (adjust) adjust();
      for (;;)
        turnMainLoop();
    } catch (const platform::ProgramHalt& halt) {
      // As the program's exit path: what was handed over is written before the end is told.
      return app::finishLineLogs(halt);
    }
  }
  // What the device holds once the writer has written every line handed over.
  const std::string& written() {
    app::finishLineLogs({});
    return device.bytes;
  }
  MemoryDevice device;
};

TEST_F(SampleRecorderTest, HeaderOnlyForAnEmptyFile) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"", "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n"},
      {"earlier\n", "earlier\n"},
      // A line cut off by a crash is ended, so that the next line stands on its own.
      {"earlier\n2000-01-01T12:0", "earlier\n2000-01-01T12:0\n"},
  };
  for (const Case& c : cases) {
    device.bytes = c.before;
    auto r = recorder();
    EXPECT_EQ(device.bytes, c.after) << c.before;
  }
}

TEST_F(SampleRecorderTest, LineFromTheRecordsAfterASample) {
  struct Case {
    const char* name;
    std::uint8_t channelCount;
    std::int16_t passNo;
    std::int16_t sampleNo;  // as the displays leave it, one above the number they show
    platform::ClockTime time;
    const char* expected;
  };
  const Case cases[] = {
      {"one channel",
       1,
       1,
       1,
       {9, 5, 7, 3},
       "2000-01-01T09:05:07.03,1,0,2.5024437927663734,,,,,,,"},
      {"all eight",
       8,
       3,
       601,
       {23, 59, 59, 99},
       "2000-01-01T23:59:59.99,3,600,2.5024437927663734,0,0.001220703125,5.0036656891495603,"
       "1.25,1.0000000000000001e-05,4.9999999999999991,0"},
      {"three, past the wrap",
       3,
       0,
       1,
       {12, 0, 0, 50},
       "2000-01-01T12:00:00.50,0,0,2.5024437927663734,0,0.001220703125,,,,,"},
      {"none", 0, 1, 5, {12, 0, 0, 0}, "2000-01-01T12:00:00.00,1,4,,,,,,,,"},
  };
  const Real values[kChannels] = {512.0 / 1023.0 * 5.0, 0.0,  0.001220703125,
                                  1023.75 / 1023 * 5,   1.25, 0.00001,
                                  5.0 - 1e-15,          0.0};
  for (const Case& c : cases) {
    device.bytes.clear();
    auto r = recorder();
    device.bytes.clear();
    for (int n = 1; n <= kChannels; ++n)
      channelTable[n].value = values[n - 1];
    settings.channelCount = c.channelCount;
    passNo = c.passNo;
    sampleNo = c.sampleNo;
    currentTime = c.time;
    RunState = "ON";
    platform::reportSample();
    EXPECT_EQ(written(), std::string(c.expected) + "\n") << c.name;
  }
}

TEST_F(SampleRecorderTest, LineFromTheSampleItIsHandedNotFromTheRecords) {
  auto r = recorder();
  device.bytes.clear();
  RunState.clear();  // the records say: no run, no channels
  settings.channelCount = 0;
  app::Sample sample;
  sample.instant = {{2024, 10, 27}, {2, 59, 59, 0}, true, 120};
  sample.runOn = true;
  sample.pass = 2;
  sample.number = 7;
  sample.channelCount = 2;
  sample.values = {9, 1.5, -0.25, 9};
  r->recordSample(sample);
  EXPECT_EQ(written(), "2024-10-27T02:59:59.00+02:00,2,7,1.5,-0.25,,,,,,\n");
}

// What the recorder hands the index beside each line is what the line reads as: for samples
// of every kind (on and off the converter's grid, -0, NaN, the edges of date, time, offset,
// pass and number), each one formed from the sample reads the same from its line, and an
// ordinary sample always has one.
TEST(RecordedLineOf, IsWhatItsLineReadsAs) {
  std::mt19937_64 random(36);
  const auto pick = [&](auto... choices) {
    const long values[] = {static_cast<long>(choices)...};
    return values[random() % sizeof...(choices)];
  };
  int formed = 0, ordinaryFormed = 0, ordinary = 0;
  for (int i = 0; i < 20000; ++i) {
    const bool plain = i % 2 == 0;
    app::Sample s;
    s.runOn = true;
    s.instant.date = {static_cast<std::uint16_t>(plain ? 2024 : pick(1970, 2024, 999, 9999, 10000)),
                      static_cast<std::uint8_t>(plain ? 2 : pick(1, 2, 12, 13, 0)),
                      static_cast<std::uint8_t>(plain ? 29 : pick(1, 29, 30, 31, 32))};
    s.instant.time = {static_cast<std::uint16_t>(plain ? 13 : pick(0, 23, 24)),
                      static_cast<std::uint16_t>(plain ? 7 : pick(0, 59, 60)),
                      static_cast<std::uint16_t>(plain ? 9 : pick(0, 59, 60)),
                      static_cast<std::uint16_t>(plain ? 99 : pick(0, 99, 100))};
    s.instant.hasOffset = plain ? true : random() % 2 == 0;
    s.instant.offsetMinutes =
        static_cast<int>(plain ? -330 : pick(0, 120, -330, 23 * 60 + 59, 24 * 60, -24 * 60));
    s.pass = plain ? 3 : pick(0, -1, 32767, -32768, 32768, -32769);
    s.number = plain ? 600 : pick(0, 32767, 32768, -1);
    s.channelCount = static_cast<int>(plain ? 1 + random() % 8 : pick(0, 1, 8, 9));
    for (int c = 1; c <= kChannels; ++c) {
      const double onGrid = app::voltsOfQuarterCounts(static_cast<int>(random() % 4096));
      s.values[static_cast<std::size_t>(c)] =
          plain                                           ? onGrid
          : static_cast<double>(pick(0, 1, 2, 3, 4)) == 0 ? onGrid
          : random() % 4 == 0                             ? -0.0
          : random() % 3 == 0                             ? std::nan("")
          : random() % 2 == 0                             ? onGrid + 1e-9
                              : 5.0037 + 0.001 * static_cast<double>(random() % 3);
    }
    char line[app::kRecordLineCapacity];
    const char* end = app::putRecordLine(line, line + sizeof line, s);
    app::RecordedLine fromLine, fromSample;
    const app::LineVerdict v = app::readRecordLine(
        std::string_view(line, static_cast<std::size_t>(end - line - 1)), fromLine);
    const bool known = app::recordedLineOf(s, fromSample);
    const std::string what(line, static_cast<std::size_t>(end - line));
    if (plain) ++ordinary;
    if (!known) continue;
    ++formed;
    if (plain) ++ordinaryFormed;
    ASSERT_TRUE(v.ok()) << what;
    EXPECT_EQ(fromSample.sample.hundredths, fromLine.sample.hundredths) << what;
    EXPECT_EQ(fromSample.sample.utcHundredths, fromLine.sample.utcHundredths) << what;
    EXPECT_EQ(fromSample.sample.hasOffset, fromLine.sample.hasOffset) << what;
    EXPECT_EQ(fromSample.sample.offsetMinutes, fromLine.sample.offsetMinutes) << what;
    EXPECT_EQ(fromSample.sample.pass, fromLine.sample.pass) << what;
    EXPECT_EQ(fromSample.sample.number, fromLine.sample.number) << what;
    EXPECT_EQ(fromSample.channels, fromLine.channels) << what;
    EXPECT_EQ(fromSample.quarters, fromLine.quarters) << what;
  }
  EXPECT_EQ(ordinaryFormed, ordinary);
  EXPECT_GT(formed, ordinaryFormed);  // some of the others too (the edges that still read)
}

TEST_F(SampleRecorderTest, NothingWhileNoRunIsOn) {
  auto r = recorder();
  const std::string header = device.bytes;
  RunState.clear();
  settings.channelCount = 1;
  platform::reportSample();
  EXPECT_EQ(written(), header);
}

// The channel values as two signals of the clock would give them: channel 1 constant at
// 1.25 V, channel 2 a ramp from 0 V rising 0.01 V a minute from 12:00. Set at each sample
// before the recorder reads them, as the scan would have.
app::SampleRecorder* signalRecorder = nullptr;
void signalsThenRecord() {
  channelTable[1].value = 1.25;
  const int minutes = (currentTime.hour - 12) * 60 + currentTime.minute;
  channelTable[2].value = 0.01 * minutes;
  signalRecorder->recordSample(app::currentSample());
}

TEST_F(SampleRecorderTest, RunOnTheVirtualClockGivesOneLinePerSample) {
  auto r = recorder();
  signalRecorder = r.get();
  machine().sampleObserver = &signalsThenRecord;
  // Idle for two minutes, a run of ten minutes with two channels, stopped, idle again.
  const platform::ProgramHalt end = run("wait 2m\nkey alt-e\nwait 10m\nkey alt-t\nwait 5m\n",
                                        at(11, 58, 0), [] { settings.channelCount = 2; });
  EXPECT_EQ(end.code, 0);
  const std::vector<std::string> lines = linesOf(device.bytes);
  // Alt-E is read at 12:00, after that minute's step: two samples at 12:01, one a minute to 12:10.
  ASSERT_EQ(lines.size(), 1u + 11u);
  EXPECT_EQ(lines[0], kHeader);
  for (int k = 0; k < 11; ++k) {
    const int minute = k == 0 ? 1 : k;
    char expected[128];
    std::snprintf(expected, sizeof expected, "2000-01-01T12:%02d:00.00,1,%d,1.25,%.17g,,,,,,",
                  minute, k, 0.01 * minute);
    EXPECT_EQ(lines[k + 1], expected) << k;
  }
}

TEST_F(SampleRecorderTest, DiagramRunNumbersItsSamplesAsTheReadoutDoes) {
  // The readout raises sampleNo after showing it, the plot before: the lines are the same.
  std::string recorded[2];
  // Alt-N (text readout) or Alt-G (diagram) is read in the first turn, Alt-E in the second.
  const char* const scripts[2] = {"key alt-n alt-e\nwait 3m\n", "key alt-g alt-e\nwait 3m\n"};
  for (int mode = 0; mode < 2; ++mode) {
    resetSystem();
    auto r = recorder();
    EXPECT_EQ(run(scripts[mode]).code, 0);
    recorded[mode] = device.bytes;
    device.bytes.clear();
  }
  EXPECT_EQ(settings.displayMode, "D");
  EXPECT_EQ(recorded[1], recorded[0]);
  const std::vector<std::string> lines = linesOf(recorded[0]);
  ASSERT_EQ(lines.size(), 1u + 4u);
  EXPECT_EQ(lines[1], "2000-01-01T12:01:00.00,1,0,0,,,,,,,");
  EXPECT_EQ(lines[4], "2000-01-01T12:03:00.00,1,3,0,,,,,,,");
}

TEST_F(SampleRecorderTest, SampleAtTheLimitIsTheLastOfTheRun) {
  // The ON step takes the sample at the limit while the run is on and only then asks for the
  // stop; the STOP step at the next minute takes none.
  auto r = recorder();
  EXPECT_EQ(run("key alt-e\nwait 610m\n").code, 0);
  EXPECT_EQ(RunState, "");
  const std::vector<std::string> lines = linesOf(device.bytes);
  ASSERT_EQ(lines.size(), 1u + 601u);
  EXPECT_EQ(lines.back(), "2000-01-01T21:59:00.00,1,600,0,,,,,,,");
}

TEST_F(SampleRecorderTest, ContinuousRunRecordsThePassAndTheWrap) {
  auto r = recorder();
  // The run's 601st sample (Nr 600) comes at 21:59; the wrap sets Nr and Dg to 0 after it.
  const platform::ProgramHalt end =
      run("key alt-e\nwait 601m\n", at(12, 0, 0), [] { settings.continuous = "j"; });
  EXPECT_EQ(end.code, 0);
  const std::vector<std::string> lines = linesOf(device.bytes);
  ASSERT_EQ(lines.size(), 1u + 603u);
  EXPECT_EQ(lines[601], "2000-01-01T21:59:00.00,1,600,0,,,,,,,");
  EXPECT_EQ(lines[602], "2000-01-01T22:00:00.00,0,0,0,,,,,,,");
  EXPECT_EQ(lines[603], "2000-01-01T22:01:00.00,0,1,0,,,,,,,");
}

TEST_F(SampleRecorderTest, FullDeviceDuringARunIsRuntimeError101) {
  auto r = recorder();
  // Room for the header and three lines of one channel.
  const std::size_t line = std::string("2000-01-01T12:00:00.00,1,0,0,,,,,,,\n").size();
  device.capacity = device.bytes.size() + 3 * line;
  const platform::ProgramHalt end = run("key alt-e\nwait 10m\n");
  EXPECT_EQ(end.code, 101);
  EXPECT_EQ(end.text(), "Laufzeitfehler 101: Schreibfehler (Datenträger voll) (messung.csv)");
  const std::vector<std::string> lines = linesOf(device.bytes);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "2000-01-01T12:01:00.00,1,2,0,,,,,,,");
  EXPECT_TRUE(device.closed);
}

// The device fails at the run's last line, which the writer writes after the system's thread
// has handed it over: the program's exit path still ends with the runtime error.
TEST_F(SampleRecorderTest, AFailureOfTheWriterAfterTheLastSampleStillEndsTheProgramWith101) {
  auto r = recorder();
  const std::size_t line = std::string("2000-01-01T12:00:00.00,1,0,0,,,,,,,\n").size();
  device.capacity = device.bytes.size() + 3 * line;  // the fourth and last sample fails
  hosts::Script script;
  std::string error;
  ASSERT_TRUE(hosts::parseScript("key alt-e\nwait 3m\n", script, error)) << error;
  hosts::HeadlessHost::Options options;
  options.startHundredths = at(12, 0, 0);
  hosts::HeadlessHost host(options, std::move(script));
  host.start();
  testing::internal::CaptureStderr();
  const int status = app::runProgram(host);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_EQ(errors,
            "orvenka: Laufzeitfehler 101: Schreibfehler (Datenträger voll) (messung.csv)\n");
  EXPECT_EQ(linesOf(device.bytes).size(), 4u);
  EXPECT_TRUE(device.closed);
}

// Lines that find the buffer full (a disk that has fallen behind by all of it) are counted and
// said once; the run goes on and the samples are taken.
TEST_F(SampleRecorderTest, ADiskThatFallsBehindCostsLinesNotSamples) {
  struct StalledDevice final : app::RecordFile {
    std::mutex* gate;
    std::atomic<bool>* entered;
    StalledDevice(std::mutex* g, std::atomic<bool>* e) : gate(g), entered(e) {}
    Opened open(const std::string&) override { return {}; }
    int append(std::string_view) override {
      entered->store(true);
      const std::lock_guard wait(*gate);  // the disk does not answer while the test holds it
      return 0;
    }
    int close() override { return 0; }
  };
  std::mutex gate;
  std::atomic<bool> entered{false};
  app::LineLogTiming timing;
  timing.bufferBytes = 4096;  // some 100 lines of one channel
  app::LineLog log(std::make_unique<StalledDevice>(&gate, &entered), timing);
  std::string error;
  ASSERT_TRUE(log.open("messung.csv", "", "Aufzeichnung", error)) << error;
  const std::string line = "2000-01-01T12:00:00.00,1,0,0,,,,,,,\n";
  gate.lock();
  log.append(line);  // the writer takes it and hangs in the write
  while (!entered.load())
    std::this_thread::yield();
  for (int k = 0; k < 200; ++k)
    log.append(line);
  gate.unlock();
  // The buffer holds 4096 / 36 = 113 of them.
  EXPECT_EQ(log.unwrittenLines(), 200u - 4096u / line.size());
  EXPECT_EQ(host().alertCount(), 1u);
  platform::ProgramHalt end;
  testing::internal::CaptureStderr();
  const platform::ProgramHalt result = app::finishLineLogs(end);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(errors, "orvenka: Aufzeichnung: " + std::to_string(log.unwrittenLines()) +
                        " Zeilen nicht geschrieben, der Datenträger kam nicht nach\n");
}

// A device that hangs in a write (a FIFO whose reader was stopped, a stalled network share)
// holds the end of the program no longer than the stall time: the end is the write's runtime
// error, also in place of an end by a signal, and the lines the writer still holds are counted.
TEST_F(SampleRecorderTest, AWriterHungInAWriteEndsTheProgramWith101AndCountsItsLines) {
  // Shared with the writer, which the log leaves hanging when it gives up on it.
  struct Gate {
    std::mutex mutex;
    std::atomic<bool> entered{false};
  };
  struct HungDevice final : app::RecordFile {
    std::shared_ptr<Gate> gate;
    explicit HungDevice(std::shared_ptr<Gate> g) : gate(std::move(g)) {}
    Opened open(const std::string&) override { return {}; }
    int append(std::string_view) override {
      gate->entered.store(true);
      const std::lock_guard wait(gate->mutex);
      return 0;
    }
    int close() override { return 0; }
  };
  struct Case {
    int endCode;       // the end the program was on its way to: Alt-X, SIGTERM
    bool waitForRoom;  // the virtual clock's hand-over, which waits for room
  };
  for (const Case c : {Case{0, false}, Case{143, false}, Case{0, true}}) {
    SCOPED_TRACE(c.endCode);
    SCOPED_TRACE(c.waitForRoom);
    auto gate = std::make_shared<Gate>();
    app::LineLogTiming timing;
    timing.bufferBytes = 4096;
    timing.stallTime = std::chrono::milliseconds(50);
    app::setLineLogsWaitForRoom(c.waitForRoom);
    app::LineLog log(std::make_unique<HungDevice>(gate), timing);
    std::string error;
    ASSERT_TRUE(log.open("messung.csv", "", "Aufzeichnung", error)) << error;
    const std::string line = "2000-01-01T12:00:00.00,1,0,0,,,,,,,\n";
    gate->mutex.lock();
    log.append(line);  // the writer takes it and hangs in the write
    while (!gate->entered.load())
      std::this_thread::yield();
    // More than the buffer holds: waiting for room ends with the hang as well.
    for (int k = 0; k < 199; ++k)
      log.append(line);
    platform::ProgramHalt end;
    end.code = c.endCode;
    testing::internal::CaptureStderr();
    const platform::ProgramHalt result = app::finishLineLogs(end);
    const std::string errors = testing::internal::GetCapturedStderr();
    app::setLineLogsWaitForRoom(false);
    EXPECT_EQ(result.code, 101);
    EXPECT_EQ(result.text(),
              "Laufzeitfehler 101: Schreibfehler (die Datei nimmt nichts an) (messung.csv)");
    // Every line handed over or not: the one in the write, those in the buffer, those that
    // found no room.
    EXPECT_EQ(errors,
              "orvenka: Aufzeichnung: 200 Zeilen nicht geschrieben, die Datei nimmt "
              "nichts mehr an\n");
    EXPECT_FALSE(log.isOpen());
    gate->mutex.unlock();  // the writer left behind ends on its own
  }
}

TEST_F(SampleRecorderTest, OpenFailureSaysWhy) {
  device.openError = EISDIR;
  app::SampleRecorder r(std::make_unique<MemoryRecordFile>(device));
  std::string error;
  EXPECT_FALSE(r.open("messung.csv", error));
  EXPECT_EQ(error, "Aufzeichnung in messung.csv nicht möglich: das ist ein Ordner (" +
                       std::string(std::strerror(EISDIR)) + ")");
  EXPECT_FALSE(r.isOpen());
}

TEST(CalendarDate, DaysAndTheTurnOfTheDay) {
  EXPECT_EQ(platform::addDays({2000, 2, 28}, 1), (platform::CalendarDate{2000, 2, 29}));
  EXPECT_EQ(platform::addDays({2000, 12, 31}, 1), (platform::CalendarDate{2001, 1, 1}));
  EXPECT_EQ(platform::addDays({2001, 3, 1}, -1), (platform::CalendarDate{2001, 2, 28}));
  EXPECT_EQ(platform::addDays({2000, 1, 1}, 366), (platform::CalendarDate{2001, 1, 1}));
  EXPECT_TRUE(platform::readingFromYesterday({23, 59, 59, 99}, {0, 0, 0, 1}));
  EXPECT_FALSE(platform::readingFromYesterday({12, 0, 0, 0}, {12, 0, 0, 1}));
  // A clock set back a little is no new day.
  EXPECT_FALSE(platform::readingFromYesterday({12, 0, 5, 0}, {12, 0, 0, 0}));
}

TEST(HeadlessDate, TurnsOverAtVirtualMidnight) {
  hosts::Script script;
  std::string error;
  ASSERT_TRUE(hosts::parseScript("wait 2s\n", script, error)) << error;
  hosts::HeadlessHost::Options options;
  options.startHundredths = at(23, 59, 59, 50);
  options.startDate = {2000, 12, 31};
  hosts::HeadlessHost host(options, std::move(script));
  EXPECT_EQ(host.dateOf({23, 59, 59, 50}), (platform::CalendarDate{2000, 12, 31}));
  host.waitForKeyOrTime({0, 0, 0, 50});
  EXPECT_EQ(host.timeOfDay(), (platform::ClockTime{0, 0, 0, 50}));
  EXPECT_EQ(host.dateOf({0, 0, 0, 50}), (platform::CalendarDate{2001, 1, 1}));
  // A reading from just before midnight still belongs to the day before.
  EXPECT_EQ(host.dateOf({23, 59, 59, 99}), (platform::CalendarDate{2000, 12, 31}));
}

// The file of the file system.
class RecordFileTest : public testing_support::WorkingDirectoryTest {
 protected:
  void TearDown() override {
    app::installSampleRecorder(nullptr);
    WorkingDirectoryTest::TearDown();
  }
};

TEST_F(RecordFileTest, AppendsAndWritesTheHeaderOnce) {
  for (int runNo = 0; runNo < 2; ++runNo) {
    app::SampleRecorder r;
    std::string error;
    ASSERT_TRUE(r.open("messung.csv", error)) << error;
    RunState = "ON";
    settings.channelCount = 1;
    channelTable[1].value = 1.25;
    passNo = static_cast<std::int16_t>(runNo + 1);
    sampleNo = 1;
    currentTime = {12, 0, 0, 0};
    r.recordSample(app::currentSample());
  }
  EXPECT_EQ(readFile("messung.csv"), kHeader + "\n" +
                                         "2000-01-01T12:00:00.00,1,0,1.25,,,,,,,\n"
                                         "2000-01-01T12:00:00.00,2,0,1.25,,,,,,,\n");
}

// A recording removed while it is written is noticed at the next sync: the lines since would go
// into a file without a name, lost with its last descriptor. The program ends with the write's
// runtime error, which says so.
TEST_F(RecordFileTest, ARecordingRemovedWhileWrittenEndsWithTheWriteError) {
  app::LineLog log;
  std::string error;
  ASSERT_TRUE(log.open("messung.csv", "Zeit,Dg,Nr\n", "Aufzeichnung", error)) << error;
  const std::string line = "2000-01-01T12:00:00.00,1,0,0,,,,,,,\n";
  log.append(line);
  platform::ProgramHalt halt;
  ASSERT_TRUE(log.finish(halt)) << halt.text();
  ASSERT_EQ(std::remove("messung.csv"), 0);
  log.append(line);
  EXPECT_FALSE(log.finish(halt));
  EXPECT_EQ(halt.code, 101);
  EXPECT_EQ(halt.text(),
            "Laufzeitfehler 101: Schreibfehler (die Datei wurde gelöscht) (messung.csv)");
  EXPECT_THROW(log.append(line), platform::ProgramHalt);
}

TEST_F(RecordFileTest, NeverTruncatesAFileThatIsThere) {
  std::ofstream("messung.csv") << "Zeit,Dg,Nr\nalt\n";
  app::SampleRecorder r;
  std::string error;
  ASSERT_TRUE(r.open("messung.csv", error)) << error;
  ASSERT_TRUE(r.close(error)) << error;
  EXPECT_EQ(readFile("messung.csv"), "Zeit,Dg,Nr\nalt\n");
}

TEST_F(RecordFileTest, DirectoryInTheWayFailsAtOpen) {
  std::filesystem::create_directory("messung.csv");
  app::SampleRecorder r;
  std::string error;
  EXPECT_FALSE(r.open("messung.csv", error));
  EXPECT_NE(error.find("das ist ein Ordner"), std::string::npos) << error;
}

TEST_F(RecordFileTest, LineThatDoesNotFitIsTakenBack) {
  app::PosixRecordFile file;
  ASSERT_EQ(file.open("messung.csv").error, 0);
  const std::string line = "2000-01-01T12:00:00.00,1,0,1.25,,,,,,,\n";
  int failure = 0;
  {
    const testing_support::FileSizeLimit limit(2 * line.size() + line.size() / 2);
    ASSERT_TRUE(limit.ok());
    for (int k = 0; k < 3 && failure == 0; ++k)
      failure = file.append(line);
  }
  EXPECT_EQ(failure, EFBIG);
  EXPECT_EQ(platform::dosErrorFromErrno(failure), 101);
  EXPECT_EQ(readFile("messung.csv"), line + line);
}

}  // namespace
