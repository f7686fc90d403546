// Nothing is allocated after start: a long headless run through runs, menus, the options form,
// both files, the diagram and both display modes on the simulated converter, with the sample
// recorder on, makes no heap allocation from the start sequence to its end.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/alarm/alarm.h"
#include "app/alarm/alarm_notices.h"
#include "app/publishing/sample_publisher.h"
#include "app/recording/sample_recorder.h"
#include "app/service/notify_socket.h"
#include "app/service/service_run.h"
#include "core/main_loop.h"
#include "hosts/ports/simulated_converter.h"
#include "records/settings.h"
#include "support/allocation_counter.h"
#include "support/form_script.h"
#include "support/service_process.h"
#include "support/working_directory.h"

namespace {

// Every command the program has, in both display modes and all three units, with runs that
// end by themselves, wrap in continuous measurement, stop and resume.
std::string longRun() {
  using testing_support::formScript;
  return
      // unit "s", 8 channels, continuous, every field changed, options file written
      formScript({{5, "Messung"},
                  {6, "2.7"},
                  {7, "$3F8"},
                  {8, "8"},
                  {9, "mV"},
                  {10, "3"},
                  {11, "s"},
                  {12, "20"},
                  {13, "U"},
                  {14, "2.5"},
                  {15, "0.5"},
                  {16, "2"},
                  {17, "4.5"},
                  {18, "Zelle 1"},
                  {19, "j"}},
                 "j") +
      R"(key alt-d esc alt-a esc alt-s alt-l esc
key alt-e
wait 10s
key alt-i
wait 1s
key esc alt-l
wait 500ms
key alt-p
wait 1s
key alt-g
wait 8s
key alt-s alt-t
wait 100ms
key alt-s alt-w
wait 2s
key alt-o j
)" +
      // the form over the diagram: once kept at once (above), once walked through unchanged
      formScript({}, "n") +
      R"(wait 1s
key alt-n
wait 2s
key alt-t
wait 1s
)" +
      // unit "m", not continuous: a run of 601 samples ends by itself, then one resume
      formScript({{11, "m"}, {19, "n"}}, "n") +
      R"(key alt-e
wait 11m
key alt-w
wait 3s
# unit "h": a run in both displays, a failed key or two on the way (fields that ask again
# take more lines than the form has rows)
key alt-o n
line
line abc
line
line $XYZ
line
line 9
line
line
line 11
line
line H
line h
line
line
line
line
line
line
line
line j
key j
key alt-e f1 up
wait 30m
key alt-g
wait 30m
key alt-t
wait 2m
key alt-n alt-g alt-n
snapshot end
)";
}

class NoAllocationTest : public testing_support::WorkingDirectoryTest {
 protected:
  // Runs the script from the start of the main loop to its snapshot "end" and gives the
  // allocations counted in that time (the snapshot's own file work is not counted);
  // `reachedEnd` says whether the script got there.
  std::uint64_t allocationsUntilTheEnd(bool& reachedEnd) {
    testing_support::AllocationWindow window;
    reachedEnd = false;
    host().setSnapshotHandler([&](std::string_view) {
      window.pause();
      reachedEnd = true;
    });
    startMainLoop();
    EXPECT_EQ(turnUntilEnd(), 0);
    return window.close();
  }
};

TEST_F(NoAllocationTest, ALongRunAllocatesNothingAfterStart) {
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  machine().ports = &converter;
  app::SampleRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.open((folder() / "samples.csv").string(), error)) << error;
  app::installSampleRecorder(&recorder);
  useScript(longRun());

  bool reachedEnd = false;
  const std::uint64_t allocations = allocationsUntilTheEnd(reachedEnd);
  app::installSampleRecorder(nullptr);

  ASSERT_TRUE(reachedEnd) << "the script ended early";
  EXPECT_EQ(allocations, 0u) << (testing_support::countsMalloc() ? "operator new and malloc"
                                                                 : "operator new")
                             << "\n"
                             << testing_support::AllocationWindow::firstAllocationSites();
  // The run went where the script meant it to go: unit "h" and the files written.
  EXPECT_EQ(settings.xUnit, "h");
  EXPECT_EQ(settings.continuous, "j");
  EXPECT_EQ(settings.channelCount, 8);
  EXPECT_EQ(settings.displayMode, "A");
  EXPECT_FALSE(testing_support::readFile("Orvenka.opt").empty());
  EXPECT_FALSE(testing_support::readFile("Messung.dat").empty());
  EXPECT_GT(testing_support::readFile(folder() / "samples.csv").size(), 1000u);
}

// A client that keeps the last message in place and counts, as a network client's ring would
// take it without allocating.
class CountingClient final : public hosts::Publisher {
 public:
  explicit CountingClient(std::size_t& posted) : posted_(posted) {}
  bool start(std::string&, std::string&) override { return true; }
  void post(hosts::MessageTopic, std::string_view payload) override {
    last_.fill(0);
    payload.copy(last_.data(), last_.size());
    ++posted_;
  }
  void setStatus(std::string_view) override {}
  void setRetained(std::string_view, std::string_view) override {}
  hosts::PublishReport finish() override { return {}; }

 private:
  std::size_t& posted_;
  std::array<char, hosts::kMessageCapacity> last_{};
};

// Every sink of the table on at once (the recorder, the alarm with its list, the publisher
// with the alarms): a run with alarms in both displays allocates nothing after start.
TEST_F(NoAllocationTest, EverySampleSinkAllocatesNothingAfterStart) {
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  machine().ports = &converter;
  app::SampleRecorder recorder;
  app::AlarmDetector alarms;
  app::SamplePublisher publisher;
  std::size_t posted = 0;
  std::string error;
  std::string warning;
  ASSERT_TRUE(recorder.open((folder() / "samples.csv").string(), error)) << error;
  ASSERT_TRUE(alarms.openList((folder() / "samples.alarms.csv").string(), error)) << error;
  ASSERT_TRUE(publisher.start(std::make_unique<CountingClient>(posted), error, warning)) << error;
  publisher.publishAlarmsOf(alarms);
  app::installSampleRecorder(&recorder);
  app::installAlarmDetector(&alarms);
  // Eight channels, unit "s", a warn minimum that channel 7's wave leaves and comes back to.
  useScript(testing_support::formScript({{8, "8"}, {11, "s"}, {15, "0.3"}}, "n") +
            "key alt-e\nwait 20s\nkey alt-g\nwait 20s\nkey alt-t\nsnapshot end\n");

  bool reachedEnd = false;
  const std::uint64_t allocations = allocationsUntilTheEnd(reachedEnd);
  app::installAlarmDetector(nullptr);
  app::installSampleRecorder(nullptr);
  publisher.finish();

  ASSERT_TRUE(reachedEnd) << "the script ended early";
  EXPECT_EQ(allocations, 0u) << testing_support::AllocationWindow::firstAllocationSites();
  EXPECT_GT(alarms.raised(), 1u);
  EXPECT_GT(posted, 100u);  // every sample's message and the alarms'
}

// The service's watch beside the recorder, telling a notification socket of the test's own:
// READY, STATUS and the pings go without an allocation.
TEST_F(NoAllocationTest, TheServicesWatchAllocatesNothingAfterStart) {
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  machine().ports = &converter;
  testing_support::NotifyListener manager(folder() / "notify");
  ASSERT_TRUE(manager.ready());
  app::NotifySocket socket;
  std::string error;
  ASSERT_TRUE(socket.open(manager.path().c_str(), "1000000", nullptr, 1, error)) << error;
  app::SampleRecorder recorder;
  ASSERT_TRUE(recorder.open((folder() / "samples.csv").string(), error)) << error;
  app::ServiceWatch watch(socket, "samples.csv", &recorder.lineLog());
  app::installSampleRecorder(&recorder);
  app::installServiceWatch(&watch);
  useScript(testing_support::formScript({{8, "8"}, {11, "s"}}, "n") +
            "key alt-e\nwait 20s\nkey alt-t\nsnapshot end\n");

  bool reachedEnd = false;
  const std::uint64_t allocations = allocationsUntilTheEnd(reachedEnd);
  app::installServiceWatch(nullptr);
  app::installSampleRecorder(nullptr);

  ASSERT_TRUE(reachedEnd) << "the script ended early";
  EXPECT_EQ(allocations, 0u) << testing_support::AllocationWindow::firstAllocationSites();
  EXPECT_EQ(watch.samples(), 601u);  // the run of 601 samples
  const std::optional<std::string> ready = manager.next(1000);
  ASSERT_TRUE(ready);
  EXPECT_TRUE(ready->starts_with("READY=1\nSTATUS=1 Messungen in samples.csv")) << *ready;
}

// The alarm with every option on: hysteresis, delays, stale data, rate and reminders, its
// notices handed to a command's queue and a webhook's (whose server is not there: its thread
// retries). The sampling thread allocates nothing after start.
TEST_F(NoAllocationTest, EveryAlarmOptionAllocatesNothingAfterStart) {
  hosts::SimulatedConverterPorts converter(hosts::defaultSignals());
  machine().ports = &converter;
  app::AlarmDetector alarms;
  app::AlarmOptions options;
  options.hysteresisVolts = 0.02;
  options.delayMs = 200;
  options.clearDelayMs = 200;
  options.staleMs = 1000;
  options.staleZero = true;
  options.rateVolts = 0.1;
  options.rateWindowMs = 2000;
  options.repeatMs = 1000;
  options.pairs = true;
  alarms.configure(options);
  std::string error;
  ASSERT_TRUE(alarms.openList((folder() / "samples.alarms.csv").string(), error)) << error;
  app::AlarmNotifier notifier;
  app::AlarmNoticeOptions notices;
  notices.command = "true";
#if defined(ORVENKA_HAVE_CURL)
  notices.webhook = "http://127.0.0.1:9/alarm";  // the discard port: nobody listens
#endif
  notices.endBound = std::chrono::milliseconds{0};
  ASSERT_TRUE(notifier.start(notices, error)) << error;
  notifier.notifyOf(alarms);
  app::installAlarmDetector(&alarms);
  useScript(testing_support::formScript({{8, "8"}, {11, "s"}, {15, "0.3"}}, "n") +
            "key alt-e\nwait 20s\nkey alt-g\nwait 20s\nkey alt-t\nsnapshot end\n");

  bool reachedEnd = false;
  const std::uint64_t allocations = allocationsUntilTheEnd(reachedEnd);
  app::installAlarmDetector(nullptr);
  alarms.finish();
  notifier.finish();

  ASSERT_TRUE(reachedEnd) << "the script ended early";
  EXPECT_EQ(allocations, 0u) << testing_support::AllocationWindow::firstAllocationSites();
  EXPECT_GT(alarms.raised(), 1u);
  EXPECT_GT(alarms.cleared(), 0u);
  EXPECT_NE(notifier.lastNotice().environment.view().find("ORVENKA_EVENT="), std::string::npos);
}

// The counter itself counts: an allocation inside the window is seen, one outside it is not.
TEST(AllocationWindow, CountsOnlyInsideTheWindow) {
  auto before = std::make_unique<int>(1);
  testing_support::AllocationWindow window;
  auto inside = std::make_unique<int>(2);
  window.pause();
  auto paused = std::make_unique<int>(3);
  window.resume();
  void* c = testing_support::countsMalloc() ? std::malloc(16) : ::operator new(16);
  const std::uint64_t counted = window.close();
  auto after = std::make_unique<int>(4);
  if (testing_support::countsMalloc()) {
    std::free(c);
  } else {
    ::operator delete(c);
  }
  EXPECT_EQ(counted, 2u);
  EXPECT_NE(testing_support::AllocationWindow::firstAllocationSites(), "");
}

}  // namespace
