// End-to-end: the alarm's notifications. --alarm-exec runs a script that records its
// environment, one that hangs and one that is not there; --alarm-webhook POSTs to a real HTTP
// server of the test's own (Python's http.server), which is down for 5 s, speaks ntfy, or has a
// certificate nobody signed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/form_script.h"
#include "support/program_folder.h"
#include "support/program_run.h"
#include "support/webhook_server.h"

namespace fs = std::filesystem;

namespace {

using testing_support::linesOf;
using testing_support::readFile;

// Unit "m" (a sample a second), continuous, for `wait`.
std::string runFor(const std::string& wait) {
  return testing_support::formScript({{11, "m"}, {19, "j"}}) + "key alt-e\nwait " + wait + "\n";
}

// Channel 1 a sine of 40 s around the warn minimum of 1.0 V: under it for half of each period.
const std::string kDip = " --clock 10:00:00 --sim 1=sine:1.0:0.2:40s";

// The count the headless run ends with for the raises of `list` (the lines of an alarm list).
std::string raisesOf(const std::vector<std::string>& list) {
  std::size_t raises = 0;
  for (const std::string& line : list)
    raises += line.find(",alarm,") != std::string::npos;
  return "orvenka: Alarme: " + std::to_string(raises) + "\n";
}

void writeScript(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// The "NAME=VALUE" lines of each call the script recorded, one map per call.
std::vector<std::map<std::string, std::string>> recordedCalls(const fs::path& file) {
  std::vector<std::map<std::string, std::string>> calls(1);
  for (const std::string& line : linesOf(readFile(file))) {
    if (line == "--") {
      calls.emplace_back();
      continue;
    }
    const std::size_t eq = line.find('=');
    calls.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  calls.pop_back();
  return calls;
}

using AlarmNotify = testing_support::ProgramFolderTest;

TEST_F(AlarmNotify, TheCommandGetsEachEventInItsEnvironmentWithoutAShell) {
  writeScript(dir / "record.sh", "{ env | grep '^ORVENKA_' | sort; echo --; } >> '" +
                                     (dir / "calls.txt").string() + "'\n");
  // Two dips under the warn minimum in 100 s; the hysteresis makes each a raise and a clear.
  ASSERT_EQ(run(runFor("100s"),
                "--alarm --alarm-hysteresis 0.01 --alarm-exec ./record.sh --record run.csv" + kDip),
            0)
      << errors;
  const auto calls = recordedCalls(dir / "calls.txt");
  const std::vector<std::string> list = linesOf(readFile(dir / "run.alarms.csv"));
  EXPECT_EQ(errors, raisesOf(list));
  ASSERT_EQ(calls.size(), list.size() - 1) << readFile(dir / "calls.txt");
  ASSERT_GE(calls.size(), 5u);
  // Every call as the list's line has it, in its order.
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const std::vector<std::string> line = testing_support::csvFields(list[k + 1]);
    const auto& call = calls[k];
    EXPECT_EQ(call.at("ORVENKA_TIME"), line[0]);
    EXPECT_EQ(call.at("ORVENKA_CHANNEL"), line[1]);
    EXPECT_EQ(call.at("ORVENKA_VALUE"), line[2]);
    EXPECT_EQ(call.at("ORVENKA_LIMIT"), line[3]);
    EXPECT_EQ(call.at("ORVENKA_EVENT"), line[4] == "programmende" ? "ende" : line[4]);
    EXPECT_EQ(call.at("ORVENKA_OBJECT"), "Akku 700mAh");
    EXPECT_EQ(call.at("ORVENKA_LEVEL"), "1");
    EXPECT_EQ(call.count("ORVENKA_END"), line[4] == "programmende" ? 1u : 0u);
    if (line[4] == "alarm") {
      EXPECT_EQ(call.count("ORVENKA_DURATION"), 0u);
      EXPECT_EQ(call.at("ORVENKA_MESSAGE").rfind("Alarm Kanal 1: ", 0), 0u);
    } else {
      EXPECT_EQ(call.at("ORVENKA_DURATION"), line[5]);
      EXPECT_EQ(call.at("ORVENKA_EXTREME"), line[6]);
      EXPECT_EQ(call.at("ORVENKA_MESSAGE").rfind("Ende Kanal 1: ", 0), 0u);
    }
    EXPECT_FALSE(call.at("ORVENKA_TIMESTAMP").empty());
  }
}

TEST_F(AlarmNotify, ARepeatRemindsTheCommandWhileTheListKeepsRaiseAndClear) {
  writeScript(dir / "record.sh", "{ env | grep '^ORVENKA_' | sort; echo --; } >> '" +
                                     (dir / "calls.txt").string() + "'\n");
  // Below the warn minimum from the first sample for 35 s, a reminder every 10 s.
  ASSERT_EQ(run(runFor("35s"),
                "--alarm --alarm-repeat 10s --alarm-exec ./record.sh --record "
                "run.csv --sim 1=const:0.5"),
            0)
      << errors;
  std::vector<std::string> events;
  for (const auto& call : recordedCalls(dir / "calls.txt"))
    events.push_back(call.at("ORVENKA_EVENT"));
  EXPECT_EQ(events,
            (std::vector<std::string>{"alarm", "erinnerung", "erinnerung", "erinnerung", "ende"}));
  const std::vector<std::string> list = linesOf(readFile(dir / "run.alarms.csv"));
  ASSERT_EQ(list.size(), 3u) << readFile(dir / "run.alarms.csv");
  EXPECT_NE(list[1].find(",alarm,"), std::string::npos);
  EXPECT_NE(list[2].find(",programmende,"), std::string::npos);
}

TEST_F(AlarmNotify, ACommandThatHangsIsEndedAtItsLimitAndIsAWarning) {
  writeScript(dir / "hang.sh", "echo $$ >> '" + (dir / "pids.txt").string() + "'\nexec sleep 60\n");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run(runFor("30s"),
                "--alarm --alarm-delay 1s --alarm-exec ./hang.sh --alarm-exec-limit 200ms"
                " --sim 1=const:0.5"),
            0)
      << errors;
  // The raise, and the clear at the end: both ended at their limit.
  EXPECT_EQ(errors,
            "orvenka: Alarme: 1\n"
            "orvenka: --alarm-exec: 2 von 2 Ereignissen nicht zugestellt (./hang.sh nach 200 ms "
            "abgebrochen)\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{30});
  const std::vector<std::string> pids = linesOf(readFile(dir / "pids.txt"));
  ASSERT_EQ(pids.size(), 2u);
  for (const std::string& pid : pids) {
    EXPECT_NE(kill(std::stoi(pid), 0), 0) << "still running: " << pid;
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST_F(AlarmNotify, ACommandThatIsNotThereIsABadOptionBeforeAnyFile) {
  EXPECT_EQ(run(runFor("10s"), "--alarm --alarm-exec ./nowhere.sh --record run.csv"), 2);
  EXPECT_EQ(errors, "orvenka: --alarm-exec: ./nowhere.sh ist keine ausführbare Datei\n");
  EXPECT_FALSE(fs::exists(dir / "run.csv"));
  EXPECT_EQ(run(runFor("10s"), "--alarm --alarm-exec no-such-command-here"), 2);
  EXPECT_EQ(errors, "orvenka: --alarm-exec: no-such-command-here nicht gefunden (PATH)\n");
}

#if defined(ORVENKA_HAVE_CURL)

class AlarmWebhook : public AlarmNotify {
 protected:
  void SetUp() override {
    if (testing_support::python3Program().empty())
      GTEST_SKIP() << "python3 is not installed: no HTTP server for the webhook";
  }
};

TEST_F(AlarmWebhook, EveryEventArrivesAsJsonInTheListsOrder) {
  testing_support::WebhookServer server(dir);
  ASSERT_TRUE(server.started());
  ASSERT_EQ(
      run(runFor("100s"), "--alarm --alarm-hysteresis 0.01 --record run.csv --alarm-webhook " +
                              server.url("alarme") + kDip),
      0)
      << errors;
  const std::vector<std::string> list = linesOf(readFile(dir / "run.alarms.csv"));
  EXPECT_EQ(errors, raisesOf(list));
  ASSERT_GE(list.size(), 5u);
  const auto requests = server.waitFor(list.size() - 1, std::chrono::seconds{10});
  ASSERT_EQ(requests.size(), list.size() - 1);
  for (std::size_t k = 0; k < requests.size(); ++k) {
    const std::vector<std::string> line = testing_support::csvFields(list[k + 1]);
    EXPECT_EQ(requests[k].path, "/alarme");
    EXPECT_EQ(requests[k].contentType, "application/json");
    const std::string& body = requests[k].body;
    EXPECT_EQ(body.rfind(R"({"zeit":")" + line[0] + R"(","ts":)", 0), 0u) << body;
    EXPECT_NE(body.find(R"("kanal":1,"wert":)" + line[2] + R"(,"grenze":"min","warnwert":1)"),
              std::string::npos)
        << body;
    const std::string event = line[4] == "alarm" ? "alarm" : "ende";
    EXPECT_NE(body.find(R"("ereignis":")" + event + "\""), std::string::npos) << body;
    if (event == "ende") {
      EXPECT_NE(body.find(R"("dauer_s":)" + line[5] + R"(,"extremwert":)" + line[6]),
                std::string::npos)
          << body;
    }
    EXPECT_EQ(body.find("programmende") != std::string::npos, line[4] == "programmende") << body;
    EXPECT_EQ(body.substr(body.size() - 24), R"(,"objekt":"Akku 700mAh"})");
  }
}

TEST_F(AlarmWebhook, AServerDownForFiveSecondsGetsEveryEventAfterwardsInOrder) {
  const std::uint16_t port = testing_support::freeLocalPort();
  ASSERT_NE(port, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/spaet";
  // The program runs (its virtual hour takes a moment) while nothing listens; the server comes
  // up 5 s after the start and the end waits for the queue.
  std::unique_ptr<testing_support::WebhookServer> server;
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::seconds{5});
    server = std::make_unique<testing_support::WebhookServer>(dir, port);
  });
  const int status =
      run(runFor("200s"),
          "--alarm --alarm-hysteresis 0.01 --record run.csv --alarm-webhook " + url + kDip);
  later.join();
  ASSERT_TRUE(server && server->started());
  ASSERT_EQ(status, 0) << errors;
  const std::vector<std::string> list = linesOf(readFile(dir / "run.alarms.csv"));
  EXPECT_EQ(errors, raisesOf(list));
  const auto requests = server->requests();
  ASSERT_GE(list.size(), 9u);
  ASSERT_EQ(requests.size(), list.size() - 1);
  for (std::size_t k = 0; k < requests.size(); ++k) {
    const std::string time = testing_support::csvFields(list[k + 1])[0];
    EXPECT_EQ(requests[k].body.rfind(R"({"zeit":")" + time + "\"", 0), 0u) << k << requests[k].body;
  }
}

TEST_F(AlarmWebhook, AnNtfyTopicGetsTheLineWithTitlePriorityAndTags) {
  testing_support::WebhookServer server(dir);
  ASSERT_TRUE(server.started());
  ASSERT_EQ(run(runFor("30s"), "--alarm --alarm-delay 2s --alarm-webhook ntfy:" +
                                   server.url("orvenka") + " --clock 10:00:00 --sim 1=const:0.5"),
            0)
      << errors;
  const auto requests = server.waitFor(2, std::chrono::seconds{10});
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/orvenka");
  EXPECT_EQ(requests[0].contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(requests[0].title, "Orvenka: Alarm Kanal 1");
  EXPECT_EQ(requests[0].priority, "4");
  EXPECT_EQ(requests[0].tags, "warning");
  EXPECT_EQ(requests[0].body.rfind("Alarm Kanal 1: 0.49", 0), 0u) << requests[0].body;
  EXPECT_NE(requests[0].body.find(" V unter Warnwert min 1 V (10:00:"), std::string::npos)
      << requests[0].body;
  EXPECT_EQ(requests[1].title, "Orvenka: Ende Kanal 1");
  EXPECT_EQ(requests[1].priority, "3");
  EXPECT_EQ(requests[1].tags, "white_check_mark");
  EXPECT_EQ(requests[1].body.rfind("Ende Kanal 1: 0.49", 0), 0u) << requests[1].body;
  EXPECT_NE(requests[1].body.find(" V unter Warnwert min 1 V, Dauer "), std::string::npos)
      << requests[1].body;
  EXPECT_NE(requests[1].body.find(", bei Programmende ("), std::string::npos) << requests[1].body;
}

TEST_F(AlarmWebhook, ACertificateNobodySignedIsRefusedAndTheEventsAreToldAsNotDelivered) {
  if (!testing_support::makeSelfSignedCertificate(dir)) GTEST_SKIP() << "openssl is not installed";
  testing_support::WebhookServer server(dir, 0, true);
  ASSERT_TRUE(server.started());
  ASSERT_EQ(run(runFor("30s"), "--alarm --alarm-delay 2s --alarm-webhook " + server.url("x") +
                                   " --sim 1=const:0.5"),
            0)
      << errors;
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(
      errors.rfind(
          "orvenka: Alarme: 1\norvenka: --alarm-webhook: 2 von 2 Ereignissen nicht zugestellt (",
          0),
      0u)
      << errors;
  EXPECT_NE(errors.find("certificate"), std::string::npos) << errors;
}

#else

TEST_F(AlarmNotify, WithoutLibcurlTheWebhookSaysItIsNotBuiltAndExitsTwo) {
  EXPECT_EQ(run(runFor("10s"), "--alarm --alarm-webhook http://127.0.0.1:9/x --record run.csv"), 2);
  EXPECT_EQ(errors,
            "orvenka: --alarm-webhook: ohne libcurl gebaut (libcurl4-openssl-dev installieren, neu "
            "bauen)\n");
  EXPECT_FALSE(fs::exists(dir / "run.csv"));
}

#endif

}  // namespace
