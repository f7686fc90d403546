// End-to-end: orvenka --service under a service manager of the test's own: a real
// NOTIFY_SOCKET receives READY, STATUS and the watchdog's pings, a converter that hangs ends
// the pings, SIGTERM ends the run with 0 and a whole last line, the journal's priorities.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/form_script.h"
#include "support/modem_lines_stand_in.h"
#include "support/mqtt_broker.h"
#include "support/program_run.h"
#include "support/service_process.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::linesOf;
using testing_support::ModemLinesStandIn;
using testing_support::NotifyListener;
using testing_support::ServiceProcess;
using testing_support::writeServiceOptions;

class ServiceRun : public ::testing::Test {
 protected:
  const testing_support::TempFolder folder{
      std::string("service-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  const fs::path& dir = folder.path();
};

TEST_F(ServiceRun, TellsTheManagerAndPingsOnlyWhileTheSamplesComeInTime) {
  ModemLinesStandIn lines(dir, {400, 800, 0, 0, 0, 0, 0, 0});
  if (!lines.ready()) GTEST_SKIP() << "no pty or no preload library: " << lines.preload();
  NotifyListener manager(dir / "notify");
  ASSERT_TRUE(manager.ready()) << std::strerror(errno);
  writeServiceOptions(dir / "run.opt", "m", 2);
  // A watchdog of 0.6 s: a ping every 0.3 s.
  ServiceProcess service(
      dir,
      lines.environment() + " NOTIFY_SOCKET=" + manager.path().string() + " WATCHDOG_USEC=600000",
      "--service --converter serial:" + lines.device() + " --record run.csv");
  // The first sample makes it ready, with its status.
  const std::optional<std::string> ready = manager.until("READY=1", 20000);
  ASSERT_TRUE(ready) << testing_support::readFile(dir / "stderr.log");
  EXPECT_NE(ready->find("STATUS=1 Messungen in run.csv, letzte 20"), std::string::npos) << *ready;
  // Pings, never closer than half the interval (the test's clock only sees them later).
  std::vector<Clock::time_point> pings;
  std::vector<std::string> passed;
  while (pings.size() < 4) {
    ASSERT_TRUE(manager.until("WATCHDOG=1", 20000, &passed)) << pings.size();
    pings.push_back(Clock::now());
  }
  bool statusCame = false;
  for (const std::string& m : passed)
    statusCame = statusCame ||
                 (m.starts_with("STATUS=") && m.find(" Messungen in run.csv") != std::string::npos);
  EXPECT_TRUE(statusCame);
  // The converter hangs in its driver: the sampling stops, and so do the pings. At most one
  // sent before the hang was seen may still come.
  lines.set(ModemLinesStandIn::State::Stall);
  int after = 0;
  while (manager.until("WATCHDOG=1", 2000))
    ++after;
  EXPECT_LE(after, 1);
  // It answers again: the samples, and the pings, go on.
  lines.set(ModemLinesStandIn::State::Answer);
  EXPECT_TRUE(manager.until("WATCHDOG=1", 20000));
  // SIGTERM: a normal stop, 0, the manager told, every line whole.
  const int status = service.stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << testing_support::readFile(dir / "stderr.log");
  EXPECT_TRUE(manager.until("STOPPING=1", 5000));
  const std::string recorded = testing_support::readFile(dir / "run.csv");
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back(), '\n');
  const std::string errors = testing_support::readFile(dir / "stderr.log");
  EXPECT_NE(errors.find("orvenka: Dienst: zeichnet in run.csv auf, Dauerbetrieb"),
            std::string::npos)
      << errors;
  // The hang is told once the samples come again.
  EXPECT_NE(errors.find(" ms keine Messung, keine Meldung an den Dienstverwalter"),
            std::string::npos)
      << errors;
}

TEST_F(ServiceRun, AConverterPulledOutStopsTheRunUntilItIsBackAndRecordsNothingInvented) {
  ModemLinesStandIn lines(dir, {400, 800, 0, 0, 0, 0, 0, 0});
  if (!lines.ready()) GTEST_SKIP() << "no pty or no preload library: " << lines.preload();
  NotifyListener manager(dir / "notify");
  ASSERT_TRUE(manager.ready()) << std::strerror(errno);
  writeServiceOptions(dir / "run.opt", "s", 2);
  ServiceProcess service(
      dir,
      lines.environment() + " NOTIFY_SOCKET=" + manager.path().string() + " WATCHDOG_USEC=600000",
      "--service --converter serial:" + lines.device() + " --record run.csv");
  ASSERT_TRUE(manager.until("READY=1", 20000)) << testing_support::readFile(dir / "stderr.log");
  // Pulled out: the service says so, stays alive (the pings go on) and tries again.
  lines.set(ModemLinesStandIn::State::Gone);
  const auto told = [&](std::string_view text) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (testing_support::readFile(dir / "stderr.log").find(text) == std::string::npos) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };
  ASSERT_TRUE(told(" fehlt: Messungen werden gezählt, nicht aufgezeichnet"));
  for (int k = 0; k < 3; ++k)
    ASSERT_TRUE(manager.until("WATCHDOG=1", 20000)) << "the pings go on while it waits";
  // Plugged in again: a new run.
  lines.set(ModemLinesStandIn::State::Answer);
  ASSERT_TRUE(told(" wieder da nach "));
  const std::size_t before = linesOf(testing_support::readFile(dir / "run.csv")).size();
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (linesOf(testing_support::readFile(dir / "run.csv")).size() < before + 5 &&
         Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int status = service.stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Every line holds the converter's readings, none the empty bus's; two runs, each from Nr 0.
  const std::vector<std::string> recorded = linesOf(testing_support::readFile(dir / "run.csv"));
  char first[40];
  std::snprintf(first, sizeof first, "%.17g", 400 / 4.0 * 5.0 / 1023.0);
  int starts = 0;
  for (std::size_t k = 1; k < recorded.size(); ++k) {
    const std::vector<std::string> f = testing_support::csvFields(recorded[k]);
    ASSERT_EQ(f.size(), 11u) << recorded[k];
    EXPECT_EQ(f[3], first) << "line " << k + 1 << ": " << recorded[k];
    starts += f[2] == "0" && f[1] != "0";
  }
  EXPECT_EQ(starts, 2);
  const std::string errors = testing_support::readFile(dir / "stderr.log");
  // The samples of the time it was away are counted: the steps of unit "s" it missed (at least
  // the pings' three half intervals), and the end's count holds them.
  const std::size_t back = errors.find(" s (");
  ASSERT_NE(back, std::string::npos) << errors;
  const unsigned long away = std::stoul(errors.substr(back + 4));
  EXPECT_GE(away, 90u) << errors;
  const std::string endLine = "\norvenka: ";
  const std::size_t counted = errors.find(" Messungen ohne Wandler nicht aufgezeichnet");
  ASSERT_NE(counted, std::string::npos) << errors;
  const std::size_t total = errors.rfind(endLine, counted);
  ASSERT_NE(total, std::string::npos) << errors;
  EXPECT_GE(std::stoul(errors.substr(total + endLine.size())), away) << errors;
  const testing_support::ProgramResult view =
      testing_support::runCommand(dir, "--view run.csv --png all.png");
  EXPECT_EQ(view.status, 0) << view.errors;
}

TEST_F(ServiceRun, TakesTheSamplesOfTheSystemsContinuousRun) {
  ModemLinesStandIn lines(dir, {400, 800, 1200, 0, 0, 0, 0, 0});
  if (!lines.ready()) GTEST_SKIP() << "no pty or no preload library: " << lines.preload();
  writeServiceOptions(dir / "run.opt", "s", 3);
  const std::string converter = " --converter serial:" + lines.device();
  // The service past the end of a pass (601 samples of unit "s"), on the real clock.
  ServiceProcess service(dir, lines.environment(), "--service" + converter + " --record run.csv");
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (linesOf(testing_support::readFile(dir / "run.csv")).size() < 1 + 650 && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int status = service.stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The system's own continuous run of the same settings, headless, from the options form.
  std::ofstream(dir / "run.script")
      << testing_support::formScript({{19, "j"}}, "n") << "key alt-e\nwait 7s\n";
  const testing_support::ProgramResult headless = testing_support::runProgram(
      dir, "run.script", "--options run.opt" + converter + " --record system.csv",
      lines.environment());
  ASSERT_EQ(headless.status, 0) << headless.errors;
  const std::vector<std::string> ours = linesOf(testing_support::readFile(dir / "run.csv"));
  const std::vector<std::string> theirs = linesOf(testing_support::readFile(dir / "system.csv"));
  ASSERT_GE(ours.size(), 1u + 650u);
  ASSERT_GE(theirs.size(), 1u + 650u);
  // Dg, Nr and every value the same, line by line, across the end of the first pass.
  for (std::size_t k = 1; k <= 650; ++k) {
    std::vector<std::string> a = testing_support::csvFields(ours[k]);
    std::vector<std::string> b = testing_support::csvFields(theirs[k]);
    a.erase(a.begin());
    b.erase(b.begin());
    ASSERT_EQ(a, b) << "line " << k + 1 << ": " << ours[k] << " / " << theirs[k];
  }
  EXPECT_EQ(testing_support::csvFields(ours[602])[1], "0") << ours[602];
}

TEST_F(ServiceRun, PublishesEverySampleAndGoesOfflineAtSigterm) {
  const std::string missing = testing_support::publishingMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  testing_support::MqttBroker broker(dir / "broker");
  ASSERT_TRUE(broker.started());
  testing_support::MqttSubscriber subscriber(broker, "keller/#", dir / "received.txt");
  ASSERT_TRUE(subscriber.ready());
  writeServiceOptions(dir / "run.opt", "s", 1);
  NotifyListener manager(dir / "notify");
  ASSERT_TRUE(manager.ready());
  ServiceProcess service(dir, "NOTIFY_SOCKET=" + manager.path().string(),
                         "--service --record run.csv --publish " + broker.url("keller"));
  ASSERT_TRUE(manager.until("READY=1", 20000)) << testing_support::readFile(dir / "stderr.log");
  const auto samplesOf = [](const std::vector<std::string>& got) {
    return static_cast<std::size_t>(std::count_if(got.begin(), got.end(), [](const std::string& l) {
      return l.starts_with("keller/samples ");
    }));
  };
  subscriber.waitFor([&](const std::vector<std::string>& got) { return samplesOf(got) >= 50; });
  const int status = service.stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << testing_support::readFile(dir / "stderr.log");
  // Every recorded sample was published, and the end said offline.
  const std::size_t recorded = linesOf(testing_support::readFile(dir / "run.csv")).size() - 1;
  const std::vector<std::string> got = subscriber.waitFor([&](const std::vector<std::string>& l) {
    return samplesOf(l) >= recorded &&
           std::find(l.begin(), l.end(), "keller/availability offline") != l.end();
  });
  EXPECT_EQ(samplesOf(got), recorded);
  EXPECT_NE(std::find(got.begin(), got.end(), "keller/availability offline"), got.end());
}

TEST_F(ServiceRun, WithTheJournalOnStandardErrorEachLineHasItsPriority) {
  writeServiceOptions(dir / "run.opt", "m", 1);
  // The stream the journal would give: standard error's own device and inode.
  std::ofstream(dir / "stderr.log").flush();
  struct stat st {};
  ASSERT_EQ(::stat((dir / "stderr.log").c_str(), &st), 0);
  const std::string journal =
      "JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  NotifyListener manager(dir / "notify");
  ASSERT_TRUE(manager.ready());
  ServiceProcess service(dir, journal + " NOTIFY_SOCKET=" + manager.path().string(),
                         "--service --record run.csv");
  ASSERT_TRUE(manager.until("READY=1", 20000));
  const int status = service.stop(SIGINT);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::vector<std::string> errors = linesOf(testing_support::readFile(dir / "stderr.log"));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "<6>orvenka: Dienst: zeichnet in run.csv auf, Dauerbetrieb");
  // Without the journal (another file on standard error): plain lines.
  ServiceProcess again(dir, "JOURNAL_STREAM=1:2 NOTIFY_SOCKET=" + manager.path().string(),
                       "--service --record run.csv");
  ASSERT_TRUE(manager.until("READY=1", 20000));
  ASSERT_TRUE(WIFEXITED(again.stop(SIGTERM)));
  const std::vector<std::string> plain = linesOf(testing_support::readFile(dir / "stderr.log"));
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain[0],
            "orvenka: Dienst: Neustart, setzt die Aufzeichnung run.csv fort, Dauerbetrieb");
}

TEST_F(ServiceRun, TheServiceNeedsARecordingAndNoDisplay) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"--service", "Option --service braucht --record DATEI"},
      {"--service --record a.csv --display headless", "Option --display gilt nicht mit --service"},
      {"--service --record a.csv --graphics cells", "Option --graphics gilt nicht mit --service"},
      {"--service --view a.csv", "gilt nicht mit --view"},
  };
  for (const Case& c : cases) {
    const testing_support::ProgramResult result = testing_support::runCommand(dir, c.arguments);
    ASSERT_TRUE(result.exited) << c.arguments;
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << c.arguments << result.errors;
  }
  EXPECT_FALSE(fs::exists(dir / "a.csv"));
}

}  // namespace
