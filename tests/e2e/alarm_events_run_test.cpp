// End-to-end: the alarm's raise and clear on a noisy hour, stale data from a replay that stops
// and from the empty bus, as the alarm list beside the recording has them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/form_script.h"
#include "support/modem_lines_stand_in.h"
#include "support/program_folder.h"
#include "support/program_run.h"
#include "support/service_process.h"

namespace fs = std::filesystem;

namespace {

using testing_support::csvFields;
using testing_support::linesOf;
using testing_support::readFile;

// Unit "m" (a sample a second), continuous, for `wait`.
std::string runFor(const std::string& wait) {
  return testing_support::formScript({{11, "m"}, {19, "j"}}) + "key alt-e\nwait " + wait + "\n";
}

// The seconds of the day of a list's or recording's time "2000-01-01T10:00:00.00".
double secondsOf(const std::string& time) {
  return std::stoi(time.substr(11, 2)) * 3600 + std::stoi(time.substr(14, 2)) * 60 +
         std::stod(time.substr(17, 5));
}

// The lines of the alarm list `path` about stale data.
std::vector<std::string> staleLines(const fs::path& path) {
  std::vector<std::string> lines;
  for (const std::string& line : linesOf(readFile(path)))
    if (line.find(",keine Messwerte,") != std::string::npos) lines.push_back(line);
  return lines;
}

using AlarmRun = testing_support::ProgramFolderTest;

TEST_F(AlarmRun, ANoisyHourAtTheWarnMinimumIsOneExcursionWithHysteresisAndDelay) {
  // Channel 1 is noise of 0.01 V around 0.99 V, just under the warn minimum of 1.00 V: one
  // reading in six is above it.
  const std::string sim = " --sim 1=noise:0.99:0.01";
  ASSERT_EQ(run(runFor("1h"), "--alarm --record plain.csv" + sim), 0) << errors;
  const std::vector<std::string> plain = linesOf(readFile(dir / "plain.alarms.csv"));
  ASSERT_GT(plain.size(), 101u) << "the plain alarm rings at every dip";
  EXPECT_EQ(plain[0], "Zeit,Kanal,Wert,Grenze");
  EXPECT_EQ(errors, "orvenka: Alarme: " + std::to_string(plain.size() - 1) + "\n");

  // With a clear level 0.05 V inside (1.05 V, six deviations up) and 10 s outside before the
  // raise: one raise, and the clear at the program's end, marked so.
  ASSERT_EQ(run(runFor("1h"),
                "--alarm --alarm-hysteresis 0.05 --alarm-delay 10s --record held.csv" + sim),
            0)
      << errors;
  EXPECT_EQ(errors, "orvenka: Alarme: 1\n");
  const std::vector<std::string> held = linesOf(readFile(dir / "held.alarms.csv"));
  ASSERT_EQ(held.size(), 3u) << readFile(dir / "held.alarms.csv");
  EXPECT_EQ(held[0], "Zeit,Kanal,Wert,Grenze,Ereignis,Dauer,Extremwert");
  const std::vector<std::string> raise = csvFields(held[1]);
  const std::vector<std::string> clear = csvFields(held[2]);
  ASSERT_EQ(raise.size(), 7u);
  ASSERT_EQ(clear.size(), 7u);
  EXPECT_EQ(raise[1], "1");
  EXPECT_LT(std::stod(raise[2]), 1.0);
  EXPECT_EQ(raise[3], "min");
  EXPECT_EQ(raise[4], "alarm");
  EXPECT_EQ(raise[5], "");
  EXPECT_EQ(clear[3], "min");
  EXPECT_EQ(clear[4], "programmende");
  // The raise came 10 s after the excursion began; the clear's duration runs from there to the
  // last sample, and its extreme is the lowest reading of the recording after the start.
  const double duration = std::stod(clear[5]);
  EXPECT_NEAR(secondsOf(clear[0]) - secondsOf(raise[0]) + 10, duration, 0.02);
  EXPECT_LE(std::stod(clear[6]), std::stod(raise[2]));
}

TEST_F(AlarmRun, AReplayThatStopsIsStaleOnceItsTimeHasPassed) {
  // A minute recorded, replayed for three: after its last sample the converter is gone.
  ASSERT_EQ(run(runFor("1m"), "--record source.csv --sim 1=const:1.2"), 0) << errors;
  ASSERT_EQ(run("key alt-e\nwait 3m\n",
                "--converter replay:source.csv --alarm --alarm-stale 30s --record replayed.csv"),
            0)
      << errors;
  const std::vector<std::string> recording = linesOf(readFile(dir / "replayed.csv"));
  std::string lastValid;
  for (std::size_t i = 1; i < recording.size(); ++i)
    if (csvFields(recording[i])[3] != "0") lastValid = csvFields(recording[i])[0];
  ASSERT_FALSE(lastValid.empty());
  // The replay's 0 V is also under the warn minimum: the level's lines stand beside these.
  const std::vector<std::string> list = staleLines(dir / "replayed.alarms.csv");
  ASSERT_EQ(list.size(), 2u) << readFile(dir / "replayed.alarms.csv");
  const std::vector<std::string> raise = csvFields(list[0]);
  const std::vector<std::string> clear = csvFields(list[1]);
  ASSERT_EQ(raise.size(), 7u);
  EXPECT_EQ(raise[1], "");  // the logger's, no channel
  EXPECT_EQ(raise[3], "keine Messwerte");
  EXPECT_EQ(raise[4], "alarm");
  // At the first sample 30 s after the last valid one.
  EXPECT_NEAR(secondsOf(raise[0]) - secondsOf(lastValid), 30, 1.01);
  EXPECT_EQ(clear[3], "keine Messwerte");
  EXPECT_EQ(clear[4], "programmende");
}

// Waits until `done` holds of the lines of `path`, at most 20 s; whether it did.
template <class Done>
bool waitForLines(const fs::path& path, Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds{20};
  while (!done(linesOf(readFile(path)))) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  return true;
}

TEST_F(AlarmRun, ASerialDeviceThatIsPulledIsStaleUntilItAnswersAgain) {
  // The converter on a pty's modem lines (the LD_PRELOAD stand-in), pulled while the program
  // runs: the open descriptor fails with EIO, the backend tries again once a second. Put back,
  // the next sample is valid and clears the alarm. Twenty virtual hours take the program some
  // 1.3 s here, the switches some 20 ms.
  testing_support::ModemLinesStandIn lines(dir);
  if (!lines.ready()) GTEST_SKIP() << "no pty or no preload library: " << lines.preload();
  std::ofstream(dir / "run.script") << runFor("20h");
  auto program = std::async(std::launch::async, [&] {
    return testing_support::runProgram(
        dir, "run.script",
        "--converter serial:" + lines.device() + " --alarm --alarm-stale 30s --record run.csv",
        lines.environment());
  });
  const auto stale = [](const std::vector<std::string>& list, const char* event) {
    for (const std::string& line : list)
      if (line.find(std::string(",keine Messwerte,") + event) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(waitForLines(dir / "run.csv", [](const auto& l) { return l.size() > 10; }));
  lines.set(testing_support::ModemLinesStandIn::State::Gone);
  EXPECT_TRUE(
      waitForLines(dir / "run.alarms.csv", [&](const auto& l) { return stale(l, "alarm"); }));
  lines.set(testing_support::ModemLinesStandIn::State::Answer);
  EXPECT_TRUE(
      waitForLines(dir / "run.alarms.csv", [&](const auto& l) { return stale(l, "ende"); }));
  const testing_support::ProgramResult result = program.get();
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.status, 0) << result.errors;
  const std::vector<std::string> list = staleLines(dir / "run.alarms.csv");
  ASSERT_GE(list.size(), 2u) << readFile(dir / "run.alarms.csv");
  const std::vector<std::string> raise = csvFields(list[0]);
  const std::vector<std::string> clear = csvFields(list[1]);
  EXPECT_EQ(raise[4], "alarm");
  EXPECT_EQ(clear[4], "ende");
  // The clear's duration runs from the last valid sample, 30 s or a little more before the raise.
  EXPECT_GE(std::stod(clear[5]), secondsOf(clear[0]) - secondsOf(raise[0]) + 30);
}

// The service on the real clock, a sample a second, with the converter `held`: its driver
// hangs (the stand-in's stall, no sample comes) or the adapter is pulled (the service stops the
// run until it is back). The stall watch raises 1 s after the next sample was due, to the
// command at once; answering again, the next sample puts the raise and its clear in the list.
void serviceIsStaleUntilTheConverterAnswers(const fs::path& dir,
                                            testing_support::ModemLinesStandIn::State held) {
  testing_support::ModemLinesStandIn lines(dir, {400, 800, 0, 0, 0, 0, 0, 0});
  if (!lines.ready()) GTEST_SKIP() << "no pty or no preload library: " << lines.preload();
  std::ofstream(dir / "record.sh") << "#!/bin/sh\n{ env | grep '^ORVENKA_' | sort; echo --; } >> '"
                                   << (dir / "calls.txt").string() << "'\n";
  fs::permissions(dir / "record.sh", fs::perms::owner_all);
  testing_support::writeServiceOptions(dir / "run.opt", "m", 2);
  testing_support::ServiceProcess service(
      dir, lines.environment(),
      "--service --converter serial:" + lines.device() +
          " --record run.csv --alarm --alarm-stale 1s --alarm-exec ./record.sh");
  EXPECT_TRUE(waitForLines(dir / "run.csv", [](const auto& l) { return l.size() > 2; }))
      << readFile(dir / "stderr.log");
  lines.set(held);
  const auto stale = [](const std::vector<std::string>& l, const std::string& text) {
    return std::any_of(l.begin(), l.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(waitForLines(
      dir / "calls.txt", [&](const auto& l) { return stale(l, "ORVENKA_LIMIT=keine Messwerte"); }));
  // Not in the list yet: the sampling thread is still held.
  EXPECT_FALSE(stale(linesOf(readFile(dir / "run.alarms.csv")), ",keine Messwerte,"));
  lines.set(testing_support::ModemLinesStandIn::State::Answer);
  EXPECT_TRUE(waitForLines(dir / "run.alarms.csv",
                           [&](const auto& l) { return stale(l, ",keine Messwerte,ende,"); }));
  const int status = service.stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir / "stderr.log");
  const std::vector<std::string> list = staleLines(dir / "run.alarms.csv");
  ASSERT_EQ(list.size(), 2u) << readFile(dir / "run.alarms.csv");
  EXPECT_EQ(csvFields(list[0])[4], "alarm");
  EXPECT_EQ(csvFields(list[1])[4], "ende");
  // The command had the raise at once and the clear after it, once each (the stand-in's
  // readings are under the warn minimum too: those calls are the levels').
  std::vector<std::string> staleEvents;
  std::string event;
  bool staleCall = false;
  for (const std::string& line : linesOf(readFile(dir / "calls.txt"))) {
    if (line.rfind("ORVENKA_EVENT=", 0) == 0) event = line.substr(14);
    if (line == "ORVENKA_LIMIT=keine Messwerte") staleCall = true;
    if (line == "--") {
      if (staleCall) staleEvents.push_back(event);
      staleCall = false;
    }
  }
  EXPECT_EQ(staleEvents, (std::vector<std::string>{"alarm", "ende"}));
}

TEST_F(AlarmRun, AServiceWhoseConverterHangsIsStaleAtOnceAndClearedWhenItAnswersAgain) {
  serviceIsStaleUntilTheConverterAnswers(dir, testing_support::ModemLinesStandIn::State::Stall);
}

TEST_F(AlarmRun, AServiceWhoseConverterIsPulledIsStaleAtOnceAndClearedWhenItIsBack) {
  serviceIsStaleUntilTheConverterAnswers(dir, testing_support::ModemLinesStandIn::State::Gone);
}

TEST_F(AlarmRun, TheEmptyBusIsStaleOnlyWithStaleZero) {
  // A converter without power: 0 V on the one channel (under the warn minimum as well: the
  // level's lines stand beside these).
  const std::string args = "--alarm --alarm-stale 20s --record bus.csv --sim 1=const:0";
  ASSERT_EQ(run(runFor("1m"), args), 0) << errors;
  EXPECT_TRUE(staleLines(dir / "bus.alarms.csv").empty()) << readFile(dir / "bus.alarms.csv");
  fs::remove(dir / "bus.alarms.csv");
  ASSERT_EQ(run(runFor("1m"), args + " --alarm-stale-zero"), 0) << errors;
  const std::vector<std::string> list = staleLines(dir / "bus.alarms.csv");
  ASSERT_EQ(list.size(), 2u) << readFile(dir / "bus.alarms.csv");
  EXPECT_EQ(csvFields(list[0])[4], "alarm");
  EXPECT_EQ(csvFields(list[1])[4], "programmende");
  // 20 s after the run's first sample, which starts the watch.
  const std::vector<std::string> recording = linesOf(readFile(dir / "bus.csv"));
  ASSERT_GT(recording.size(), 2u);
  EXPECT_NEAR(secondsOf(csvFields(list[0])[0]) - secondsOf(csvFields(recording[1])[0]), 20, 1.01);
}

TEST_F(AlarmRun, AListOfTheOtherFormIsNotContinued) {
  ASSERT_EQ(run(runFor("10s"), "--alarm --record run.csv --sim 1=const:0.5"), 0) << errors;
  const std::string before = readFile(dir / "run.alarms.csv");
  EXPECT_EQ(run(runFor("10s"), "--alarm --alarm-delay 1s --record run.csv --sim 1=const:0.5"), 2);
  EXPECT_NE(errors.find("Alarmliste"), std::string::npos) << errors;
  EXPECT_EQ(readFile(dir / "run.alarms.csv"), before);
}

}  // namespace
