// The service's watch over its samples, on a clock the test gives, telling a notification
// socket the test binds: READY and STATUS with the first sample, the watchdog's pings at half
// the interval only while the samples come in time and the writer keeps up.
#include "app/service/service_run.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/recording/line_log.h"
#include "app/service/notify_socket.h"
#include "records/settings.h"
#include "support/machine_fixture.h"
#include "support/program_run.h"
#include "support/service_process.h"

namespace {

using testing_support::NotifyListener;

// A file whose writes hang until the test lets them go: a disk that has stalled.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int entered = 0;  // writes begun
};

class HangingFile final : public app::RecordFile {
 public:
  explicit HangingFile(Gate& gate) : gate_(gate) {}
  Opened open(const std::string&) override { return {}; }
  int append(std::string_view) override {
    std::unique_lock lock(gate_.mutex);
    ++gate_.entered;
    gate_.changed.notify_all();
    gate_.changed.wait(lock, [&] { return gate_.open; });
    return 0;
  }
  int close() override { return 0; }

 private:
  Gate& gate_;
};

class ServiceWatchTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(manager.ready());
    std::string error;
    ASSERT_TRUE(socket.open(manager.path().c_str(), "1000000", nullptr, 1, error)) << error;
    ASSERT_EQ(socket.watchdogMs(), 1000);
    settings.xUnit = "m";  // a sample a second
  }
  // The message that came, if one did: the socket is read without waiting long, since every
  // message is sent before the call that sends it returns.
  std::optional<std::string> message() { return manager.next(100); }
  // The same, passing over the status lines.
  std::optional<std::string> notStatus() {
    std::optional<std::string> m = message();
    while (m && m->starts_with("STATUS="))
      m = message();
    return m;
  }
  static app::Sample sample(long number) {
    app::Sample s;
    s.runOn = true;
    s.pass = 1;
    s.number = number;
    s.channelCount = 1;
    s.instant.date = {2027, 1, 3};
    s.instant.time = {18, 0, static_cast<std::uint8_t>(number % 60), 0};
    return s;
  }

  const testing_support::TempFolder folder{"service-watch"};
  NotifyListener manager{folder.path() / "notify"};
  app::NotifySocket socket;
};

TEST_F(ServiceWatchTest, ReadyWithTheFirstSampleThenPingsWhileTheSamplesComeInTime) {
  app::ServiceWatch watch(socket, "run.csv", nullptr);
  watch.turn(0);
  EXPECT_FALSE(message()) << "nothing before the first sample";
  watch.sampleTaken(sample(0), 0);
  EXPECT_EQ(message(), "READY=1\nSTATUS=1 Messungen in run.csv, letzte 2027-01-03T18:00:00.00");
  EXPECT_EQ(message(), "WATCHDOG=1");
  // At half the interval, not sooner.
  watch.turn(300);
  EXPECT_FALSE(message());
  watch.turn(500);
  EXPECT_EQ(message(), "WATCHDOG=1");
  // The status follows the samples, at most once a second.
  watch.sampleTaken(sample(1), 1000);
  EXPECT_EQ(message(), "WATCHDOG=1");
  EXPECT_EQ(message(), "STATUS=2 Messungen in run.csv, letzte 2027-01-03T18:00:01.00");
  // No sample since 1000: in time up to a second's gap and the interval after it ...
  watch.turn(2900);
  EXPECT_EQ(message(), "WATCHDOG=1");
  // ... and not after.
  watch.turn(3100);
  watch.turn(4000);
  EXPECT_FALSE(message());
  // The samples come again: so do the pings.
  watch.sampleTaken(sample(2), 4100);
  EXPECT_EQ(message(), "WATCHDOG=1");
  EXPECT_EQ(watch.samples(), 3u);
}

TEST_F(ServiceWatchTest, AWriterThatStaysBehindLongerThanTheIntervalStopsThePings) {
  Gate gate;
  app::LineLog log(std::make_unique<HangingFile>(gate));
  std::string error;
  ASSERT_TRUE(log.open("run.csv", "", "Aufzeichnung", error)) << error;
  app::ServiceWatch watch(socket, "run.csv", &log);
  watch.sampleTaken(sample(0), 0);
  ASSERT_TRUE(notStatus());  // READY
  ASSERT_EQ(notStatus(), "WATCHDOG=1");
  // The writer takes a line and hangs in its write; the lines after it wait.
  log.append("a\n");
  {
    std::unique_lock lock(gate.mutex);
    ASSERT_TRUE(
        gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.entered > 0; }));
  }
  log.append("b\n");
  watch.sampleTaken(sample(1), 500);
  EXPECT_EQ(notStatus(), "WATCHDOG=1") << "behind for a moment only";
  watch.sampleTaken(sample(2), 1000);
  EXPECT_EQ(notStatus(), "WATCHDOG=1");
  watch.sampleTaken(sample(3), 1600);
  EXPECT_NE(notStatus(), "WATCHDOG=1") << "behind since 500";
  watch.turn(2200);
  EXPECT_FALSE(notStatus());
  // The disk takes the lines again.
  {
    const std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.changed.notify_all();
  platform::ProgramHalt halt;
  ASSERT_TRUE(log.finish(halt));
  watch.sampleTaken(sample(4), 2600);
  EXPECT_EQ(notStatus(), "WATCHDOG=1");
}

TEST(NotifySocket, TheWatchdogIsThisProcesssOnlyWhenWatchdogPidNamesIt) {
  struct Case {
    const char* usec;
    const char* pid;
    std::int64_t ms;
  };
  const Case cases[] = {
      {"10000000", nullptr, 10000}, {"10000000", "77", 10000},
      {"10000000", "78", 0},        {"0", nullptr, 0},
      {"banana", nullptr, 0},       {nullptr, nullptr, 0},
      {"1500", nullptr, 2},
  };
  for (const Case& c : cases) {
    app::NotifySocket socket;
    std::string error;
    ASSERT_TRUE(socket.open("@orvenka-test", c.usec, c.pid, 77, error)) << error;
    EXPECT_EQ(socket.watchdogMs(), c.ms) << (c.usec ? c.usec : "-") << " " << (c.pid ? c.pid : "-");
  }
  // Without NOTIFY_SOCKET there is no manager to tell; a socket that is no path is refused.
  app::NotifySocket none;
  std::string error;
  EXPECT_TRUE(none.open(nullptr, "1000", nullptr, 77, error));
  EXPECT_FALSE(none.active());
  EXPECT_FALSE(none.send("READY=1"));
  EXPECT_FALSE(none.open("relative/path", nullptr, nullptr, 77, error));
  EXPECT_NE(error.find("NOTIFY_SOCKET"), std::string::npos);
}

}  // namespace
