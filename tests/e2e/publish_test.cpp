// End-to-end: the real program publishes to a real Mosquitto broker of the test's own. Every
// line of the recording arrives as one message; the retained status follows the program, its
// will included; a broker that goes away costs no sample and exactly the messages reported;
// logins and bad URLs get a clear answer.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/form_script.h"
#include "support/influx_server.h"
#include "support/mqtt_broker.h"
#include "support/program_run.h"
#include "support/tmux_session.h"

namespace fs = std::filesystem;
using testing_support::csvFields;
using testing_support::linesOf;
using testing_support::readFile;

namespace {

// The raw text of member `key` of a flat JSON object: a string without its quotes (escapes
// kept), a number, or an array without its brackets.
std::string member(const std::string& json, const std::string& key) {
  const std::string name = "\"" + key + "\":";
  const std::size_t at = json.find(name);
  if (at == std::string::npos) return "<missing " + key + ">";
  std::size_t start = at + name.size();
  if (json[start] == '"') {
    std::size_t end = start + 1;
    while (end < json.size() && json[end] != '"')
      end += json[end] == '\\' ? 2 : 1;
    return json.substr(start + 1, end - start - 1);
  }
  if (json[start] == '[') return json.substr(start + 1, json.find(']', start) - start - 1);
  const std::size_t end = json.find_first_of(",}", start);
  return json.substr(start, end - start);
}

// The payloads of the lines received on `topic`, in order.
std::vector<std::string> payloadsOn(const std::vector<std::string>& lines,
                                    const std::string& topic) {
  std::vector<std::string> payloads;
  for (const std::string& l : lines)
    if (l.rfind(topic + " ", 0) == 0) payloads.push_back(l.substr(topic.size() + 1));
  return payloads;
}

// The recording's lines without the header.
std::vector<std::string> recordedLines(const fs::path& file) {
  std::vector<std::string> lines = linesOf(readFile(file));
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

// The sample message's fields in the recording's form: zeit,dg,nr,values (empty columns up to
// eight channels).
std::string asRecordedLine(const std::string& message) {
  std::string line = member(message, "zeit") + "," + member(message, "dg") + "," +
                     member(message, "nr") + "," + member(message, "werte");
  const std::vector<std::string> f = csvFields(line);
  for (std::size_t k = f.size(); k < 11; ++k)
    line += ",";
  return line;
}

// A sample's time and number: the two samples at the start of a run share their time. A
// message sent again after a reconnect (QoS 1 delivers at least once) has the same key.
std::string sampleKey(const std::string& message) {
  return member(message, "zeit") + "," + member(message, "nr");
}

// The milliseconds since the epoch of a recorded time "YYYY-MM-DDTHH:MM:SS.cc" of a zone
// `offsetSeconds` east of UTC.
long long epochMsOf(const std::string& text, long offsetSeconds) {
  std::tm t{};
  t.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  t.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  t.tm_mday = std::stoi(text.substr(8, 2));
  t.tm_hour = std::stoi(text.substr(11, 2));
  t.tm_min = std::stoi(text.substr(14, 2));
  t.tm_sec = std::stoi(text.substr(17, 2));
  return (static_cast<long long>(::timegm(&t)) - offsetSeconds) * 1000 +
         std::stoll(text.substr(20, 2)) * 10;
}

// The parts of an InfluxDB line split at its blanks that no backslash escapes: tags, fields and
// the time.
std::vector<std::string> influxParts(const std::string& line) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      parts.back() += line.substr(i, 2);
      ++i;
    } else if (line[i] == ' ') {
      parts.emplace_back();
    } else {
      parts.back() += line[i];
    }
  }
  return parts;
}

// An influx line's fields in the recording's form, its time read in a zone `offsetSeconds` east
// of UTC (the nanosecond that keeps two samples of one hundredth apart dropped).
std::string influxAsRecordedLine(const std::string& message, long offsetSeconds,
                                 bool withOffset = false) {
  const std::vector<std::string> parts = influxParts(message);
  if (parts.size() != 3) return "<not a line: " + message + ">";
  std::map<std::string, std::string> fields;
  for (const std::string& f : csvFields(parts[1])) {
    const std::size_t eq = f.find('=');
    if (eq != std::string::npos) fields[f.substr(0, eq)] = f.substr(eq + 1);
  }
  const long long ms = std::stoll(parts[2]) / 1000000;
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 + offsetSeconds);
  std::tm t{};
  ::gmtime_r(&seconds, &t);
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S", &t);
  char hundredths[8];
  std::snprintf(hundredths, sizeof hundredths, ".%02lld", ms % 1000 / 10);
  const auto integer = [&](const std::string& key) {
    const std::string v = fields.count(key) ? fields[key] : "<missing>";
    return v.empty() || v.back() != 'i' ? "<not an integer: " + v + ">" : v.substr(0, v.size() - 1);
  };
  std::string line = std::string(time) + hundredths;
  if (withOffset) {
    // The real clock's recordings carry their UTC offset, "+HH:MM".
    char offset[40];
    const long minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", offsetSeconds < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    line += offset;
  }
  line += "," + integer("dg") + "," + integer("nr");
  for (int n = 1; n <= 8; ++n)
    line += "," + (fields.count("kanal" + std::to_string(n)) ? fields["kanal" + std::to_string(n)]
                                                             : std::string());
  return line;
}

// The counts of the end report on standard error.
struct Report {
  long delivered = -1;
  long dropped = -1;
  long undelivered = 0;
};

Report reportIn(const std::string& errors) {
  Report r;
  std::smatch m;
  if (std::regex_search(errors, m,
                        std::regex(R"((\d+) Nachrichten zugestellt, (\d+) verworfen)"))) {
    r.delivered = std::stol(m[1]);
    r.dropped = std::stol(m[2]);
  }
  if (std::regex_search(errors, m, std::regex(R"((\d+) beim Ende nicht zugestellt)")))
    r.undelivered = std::stol(m[1]);
  return r;
}

TEST(PublishOption, ABuildWithoutLibmosquittoSaysSoAndEndsWithStatus2) {
#if defined(ORVENKA_HAVE_MOSQUITTO)
  GTEST_SKIP() << "built with libmosquitto: the tests below publish";
#else
  const testing_support::TempFolder folder("publish-unavailable");
  std::ofstream(folder.path() / "run.script") << "snapshot start\n";
  const testing_support::ProgramResult result =
      testing_support::runProgram(folder.path(), "run.script", "--publish mqtt://127.0.0.1/t");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors,
            "orvenka: --publish: ohne libmosquitto gebaut (libmosquitto-dev installieren, neu "
            "bauen)\n");
  EXPECT_FALSE(fs::exists(folder.path() / "start.txt"));
#endif
}

class PublishRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testing_support::publishingMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }

  // Runs the program headless in the test's folder; the exit status.
  int runHeadless(const std::string& script, const std::string& args,
                  const std::string& prefix = "") {
    std::ofstream(dir / "run.script") << script;
    const testing_support::ProgramResult result =
        testing_support::runProgram(dir, "run.script", args, prefix);
    EXPECT_TRUE(result.exited) << args;
    errors = result.errors;
    return result.status;
  }

  const testing_support::TempFolder folder{
      std::string("publish-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  const fs::path& dir = folder.path();
  std::string errors;
};

TEST_F(PublishRun, EveryRecordedLineArrivesAsOneMessageInOrder) {
  testing_support::MqttBroker broker(dir);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  testing_support::MqttSubscriber subscriber(broker, "lab/pc1/#", dir / "received.txt");
  ASSERT_TRUE(subscriber.ready());
  // Eight channels, unit "s", an object name with a quote, a backslash and an umlaut; three
  // seconds of samples.
  const std::string script =
      testing_support::formScript({{8, "8"}, {11, "s"}, {18, "Zelle \"ä\" \\ 1"}}, "n") +
      "key alt-e\nwait 3s\nkey alt-t\nwait 1s\n";
  // A zone two hours east of UTC all year: `ts` carries the offset.
  ASSERT_EQ(
      runHeadless(script, "--record messung.csv --publish " + broker.url("lab/pc1"), "TZ=UTC-2 "),
      0)
      << errors;
  const std::vector<std::string> recorded = recordedLines(dir / "messung.csv");
  ASSERT_GE(recorded.size(), 300u);
  const std::vector<std::string> lines =
      subscriber.waitFor([&](const std::vector<std::string>& got) {
        return payloadsOn(got, "lab/pc1/samples").size() >= recorded.size() &&
               !payloadsOn(got, "lab/pc1/status").empty() &&
               payloadsOn(got, "lab/pc1/status").back().find("offline") != std::string::npos;
      });
  const std::vector<std::string> samples = payloadsOn(lines, "lab/pc1/samples");
  ASSERT_EQ(samples.size(), recorded.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    ASSERT_EQ(asRecordedLine(samples[k]), recorded[k]) << k << ": " << samples[k];
    ASSERT_EQ(member(samples[k], "objekt"), "Zelle \\\"ä\\\" \\\\ 1") << samples[k];
    ASSERT_EQ(member(samples[k], "einheit"), "Volt") << samples[k];
    ASSERT_EQ(member(samples[k], "ts"), std::to_string(epochMsOf(member(samples[k], "zeit"), 7200)))
        << samples[k];
  }
  EXPECT_EQ(csvFields(recorded[0]).size(), 11u);
  EXPECT_EQ(csvFields(member(samples[0], "werte")).size(), 8u);
  // The status: online with the settings the form left, offline at the orderly end.
  const std::vector<std::string> status = payloadsOn(lines, "lab/pc1/status");
  ASSERT_GE(status.size(), 2u);
  const std::string& online = status[status.size() - 2];
  EXPECT_EQ(member(online, "zustand"), "online") << online;
  EXPECT_EQ(member(online, "kanaele"), "8") << online;
  EXPECT_EQ(member(online, "einheit_x"), "s") << online;
  EXPECT_EQ(member(online, "skala_x"), "10") << online;
  EXPECT_EQ(member(online, "warn_min"), "1") << online;
  EXPECT_EQ(member(online, "warn_max"), "1.45") << online;
  EXPECT_EQ(status.back(), R"({"zustand":"offline","verworfen":0})");
  EXPECT_EQ(testing_support::retainedMessage(broker, "lab/pc1/status"), status.back());
  // The plain availability beside it: online while the program ran, offline at its end.
  EXPECT_EQ(payloadsOn(lines, "lab/pc1/availability"),
            (std::vector<std::string>{"online", "offline"}));
  EXPECT_EQ(testing_support::retainedMessage(broker, "lab/pc1/availability"), "offline");
  const Report report = reportIn(errors);
  EXPECT_EQ(report.delivered, static_cast<long>(recorded.size())) << errors;
  EXPECT_EQ(report.dropped, 0) << errors;
}

// On the virtual clock the publisher waits for the broker as the recorder waits for the disk:
// a queue of five messages loses none of a fast run's hundreds.
TEST_F(PublishRun, AHeadlessRunWaitsForTheBrokerAndDropsNothing) {
  testing_support::MqttBroker broker(dir);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  testing_support::MqttSubscriber subscriber(broker, "lab/pc2/samples", dir / "received.txt");
  ASSERT_TRUE(subscriber.ready());
  const std::string script = testing_support::formScript({{8, "8"}, {11, "s"}}, "n") +
                             "key alt-e\nwait 5s\nkey alt-t\nwait 1s\n";
  ASSERT_EQ(runHeadless(script, "--record messung.csv --publish-queue 5 --publish " +
                                    broker.url("lab/pc2")),
            0)
      << errors;
  const std::vector<std::string> recorded = recordedLines(dir / "messung.csv");
  ASSERT_GE(recorded.size(), 500u);
  const Report report = reportIn(errors);
  EXPECT_EQ(report.dropped, 0) << errors;
  EXPECT_EQ(report.delivered, static_cast<long>(recorded.size())) << errors;
  const std::vector<std::string> samples =
      payloadsOn(subscriber.waitFor([&](const std::vector<std::string>& got) {
        return payloadsOn(got, "lab/pc2/samples").size() >= recorded.size();
      }),
                 "lab/pc2/samples");
  ASSERT_EQ(samples.size(), recorded.size());
  for (std::size_t k = 0; k < samples.size(); ++k)
    ASSERT_EQ(asRecordedLine(samples[k]), recorded[k]) << k;
}

TEST_F(PublishRun, WithAlarmEveryAlarmIsPublishedAsTheAlarmListHasIt) {
  testing_support::MqttBroker broker(dir);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  testing_support::MqttSubscriber subscriber(broker, "lab/pc5/#", dir / "received.txt");
  ASSERT_TRUE(subscriber.ready());
  // Channel 1 below the lower warn level from the start, channel 2 above the upper one after
  // a minute: one alarm each.
  ASSERT_EQ(runHeadless(testing_support::formScript({{8, "2"}}, "n") + "key alt-e\nwait 3m\n",
                        "--sim 1=const:0.5,2=ramp:1.2:1.6:2m --alarm --record messung.csv "
                        "--publish " +
                            broker.url("lab/pc5")),
            0)
      << errors;
  const std::vector<std::string> list = recordedLines(dir / "messung.alarms.csv");
  ASSERT_EQ(list.size(), 2u) << readFile(dir / "messung.alarms.csv");
  const std::vector<std::string> lines =
      subscriber.waitFor([&](const std::vector<std::string>& got) {
        return payloadsOn(got, "lab/pc5/alarms").size() >= list.size();
      });
  const std::vector<std::string> alarms = payloadsOn(lines, "lab/pc5/alarms");
  ASSERT_EQ(alarms.size(), list.size());
  for (std::size_t k = 0; k < alarms.size(); ++k) {
    const std::vector<std::string> f = csvFields(list[k]);
    ASSERT_EQ(f.size(), 4u) << list[k];
    EXPECT_EQ(member(alarms[k], "zeit"), f[0]) << alarms[k];
    EXPECT_EQ(member(alarms[k], "kanal"), f[1]) << alarms[k];
    EXPECT_EQ(member(alarms[k], "wert"), f[2]) << alarms[k];
    EXPECT_EQ(member(alarms[k], "grenze"), f[3]) << alarms[k];
    EXPECT_EQ(member(alarms[k], "warnwert"), f[3] == "min" ? "1" : "1.45") << alarms[k];
    EXPECT_EQ(member(alarms[k], "objekt"), "Akku 700mAh") << alarms[k];
  }
  EXPECT_EQ(reportIn(errors).dropped, 0) << errors;
}

TEST_F(PublishRun, WithRaiseAndClearEachEventIsPublishedAsTheAlarmListHasIt) {
  testing_support::MqttBroker broker(dir);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  testing_support::MqttSubscriber subscriber(broker, "lab/pc6/#", dir / "received.txt");
  ASSERT_TRUE(subscriber.ready());
  // Channel 1 from below the warn minimum up through it (a raise and a clear), channel 2 below
  // to the end (a raise and the clear at the program's end).
  ASSERT_EQ(runHeadless(testing_support::formScript({{8, "2"}}, "n") + "key alt-e\nwait 4m\n",
                        "--sim 1=ramp:0.8:1.2:2m,2=const:0.5 --alarm --alarm-hysteresis 0.05 "
                        "--record messung.csv --publish " +
                            broker.url("lab/pc6")),
            0)
      << errors;
  const std::vector<std::string> list = recordedLines(dir / "messung.alarms.csv");
  ASSERT_EQ(list.size(), 4u) << readFile(dir / "messung.alarms.csv");
  const std::vector<std::string> lines =
      subscriber.waitFor([&](const std::vector<std::string>& got) {
        return payloadsOn(got, "lab/pc6/alarms").size() >= list.size();
      });
  const std::vector<std::string> alarms = payloadsOn(lines, "lab/pc6/alarms");
  ASSERT_EQ(alarms.size(), list.size());
  for (std::size_t k = 0; k < alarms.size(); ++k) {
    const std::vector<std::string> f = csvFields(list[k]);
    ASSERT_EQ(f.size(), 7u) << list[k];
    EXPECT_EQ(member(alarms[k], "zeit"), f[0]) << alarms[k];
    EXPECT_EQ(member(alarms[k], "kanal"), f[1]) << alarms[k];
    EXPECT_EQ(member(alarms[k], "wert"), f[2]) << alarms[k];
    EXPECT_EQ(member(alarms[k], "grenze"), f[3]) << alarms[k];
    EXPECT_EQ(member(alarms[k], "ereignis"), f[4] == "alarm" ? "alarm" : "ende") << alarms[k];
    if (f[4] != "alarm") {
      EXPECT_EQ(member(alarms[k], "dauer_s"), f[5]) << alarms[k];
      EXPECT_EQ(member(alarms[k], "extremwert"), f[6]) << alarms[k];
    }
    EXPECT_EQ(alarms[k].find("\"programmende\":true") != std::string::npos, f[4] == "programmende")
        << alarms[k];
  }
  EXPECT_EQ(reportIn(errors).dropped, 0) << errors;
}

TEST_F(PublishRun, TheRightPasswordFromTheEnvironmentIsTakenAWrongOneRefused) {
  testing_support::MqttBroker::Options options;
  options.user = "lab";
  options.password = "Geheim 7!";
  testing_support::MqttBroker broker(dir, options);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  const std::string args = "--publish " + broker.url("lab/pc1", "lab");
  const std::string script = "key alt-e\nwait 2m\n";
  EXPECT_EQ(runHeadless(script, args, "ORVENKA_MQTT_PASSWORD='Geheim 7!' "), 0) << errors;
  EXPECT_GE(reportIn(errors).delivered, 2) << errors;
  EXPECT_EQ(reportIn(errors).dropped, 0) << errors;
  EXPECT_EQ(errors.find("Geheim"), std::string::npos) << errors;
  for (const std::string prefix :
       {"ORVENKA_MQTT_PASSWORD='Falsch 7!' ", "env -u ORVENKA_MQTT_PASSWORD "}) {
    EXPECT_EQ(runHeadless(script, args, prefix), 2) << prefix << errors;
    EXPECT_EQ(linesOf(errors).size(), 1u) << errors;
    EXPECT_NE(
        errors.find("orvenka: --publish " + broker.url("lab/pc1", "lab") + ": Anmeldung abgelehnt"),
        std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("Falsch"), std::string::npos) << errors;
  }
}

// The rows of the first series of an InfluxDB query's JSON answer, each value as its raw text.
std::vector<std::vector<std::string>> seriesRows(const std::string& json,
                                                 std::vector<std::string>& columns) {
  std::vector<std::vector<std::string>> rows;
  const std::size_t c = json.find("\"columns\":[");
  const std::size_t v = json.find("\"values\":[");
  if (c == std::string::npos || v == std::string::npos) return rows;
  columns.clear();
  for (std::string name : csvFields(json.substr(c + 11, json.find(']', c) - c - 11)))
    columns.push_back(name.substr(1, name.size() - 2));
  std::size_t at = v + 10;
  while (at < json.size() && json[at] == '[') {
    const std::size_t close = json.find(']', at);
    // Cells split at the commas outside quotes; a string without its quotes.
    std::vector<std::string> row(1);
    bool quoted = false;
    for (std::size_t i = at + 1; i < close; ++i) {
      if (json[i] == '"') {
        quoted = !quoted;
      } else if (json[i] == ',' && !quoted) {
        row.emplace_back();
      } else {
        row.back() += json[i];
      }
    }
    rows.push_back(row);
    at = close + 1;
    if (at < json.size() && json[at] == ',') ++at;
  }
  return rows;
}

TEST_F(PublishRun, InfluxLinesAreTakenByARealInfluxdbWithEveryValueAndTime) {
  if (testing_support::influxdProgram().empty())
    GTEST_SKIP() << "influxd or curl is not installed (Debian packages influxdb, curl)";
  testing_support::InfluxServer influx(dir);
  ASSERT_TRUE(influx.started()) << readFile(influx.log());
  testing_support::MqttBroker broker(dir);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  testing_support::MqttSubscriber subscriber(broker, "lab/pc 6/samples", dir / "received.txt");
  ASSERT_TRUE(subscriber.ready());
  // Three channels, unit "s", an object name the protocol escapes; two seconds of samples.
  const std::string script =
      testing_support::formScript({{8, "3"}, {11, "s"}, {18, "Zelle 1, a=b"}}, "n") +
      "key alt-e\nwait 2s\nkey alt-t\nwait 1s\n";
  ASSERT_EQ(runHeadless(script,
                        "--sim 1=ramp:0:5:1s --record messung.csv --publish-format influx "
                        "--publish 'mqtt://127.0.0.1:" +
                            std::to_string(broker.port()) + "/lab/pc 6'",
                        "TZ=UTC-2 "),
            0)
      << errors;
  const std::vector<std::string> recorded = recordedLines(dir / "messung.csv");
  ASSERT_GE(recorded.size(), 200u);
  const std::vector<std::string> samples =
      payloadsOn(subscriber.waitFor([&](const std::vector<std::string>& got) {
        return payloadsOn(got, "lab/pc 6/samples").size() >= recorded.size();
      }),
                 "lab/pc 6/samples");
  ASSERT_EQ(samples.size(), recorded.size());
  for (std::size_t k = 0; k < samples.size(); ++k)
    ASSERT_EQ(influxAsRecordedLine(samples[k], 7200), recorded[k]) << samples[k];
  EXPECT_EQ(influxParts(samples[0])[0], R"(orvenka,objekt=Zelle\ 1\,\ a\=b,topic=lab/pc\ 6)");

  ASSERT_NE(influx.query("CREATE DATABASE lab").find("results"), std::string::npos);
  std::string body;
  for (const std::string& line : samples)
    body += line + "\n";
  std::string answer;
  ASSERT_EQ(influx.write("lab", body, answer), 204) << answer;
  std::vector<std::string> columns;
  const std::vector<std::vector<std::string>> rows =
      seriesRows(influx.query("SELECT * FROM orvenka", "lab"), columns);
  ASSERT_EQ(rows.size(), recorded.size()) << "a point for every sample";
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                    columns.begin());
  };
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::vector<std::string> f = csvFields(recorded[k]);
    const std::vector<std::string>& row = rows[k];
    ASSERT_EQ(row.size(), columns.size());
    // The time to the nanosecond: the recorded time with its offset, plus one for a sample
    // that shares its hundredth with the one before.
    const long long repeat = k > 0 && csvFields(recorded[k - 1])[0] == f[0] ? 1 : 0;
    EXPECT_EQ(row[column("time")], std::to_string(epochMsOf(f[0], 7200) * 1000000 + repeat))
        << recorded[k];
    EXPECT_EQ(row[column("dg")], f[1]);
    EXPECT_EQ(row[column("nr")], f[2]);
    for (int n = 1; n <= 3; ++n)
      EXPECT_EQ(std::strtod(row[column("kanal" + std::to_string(n))].c_str(), nullptr),
                std::strtod(f[static_cast<std::size_t>(2 + n)].c_str(), nullptr))
          << recorded[k] << " kanal" << n;
    EXPECT_EQ(row[column("objekt")], "Zelle 1, a=b");
    EXPECT_EQ(row[column("topic")], "lab/pc 6");
  }
}

TEST_F(PublishRun, DiscoveryConfigsFollowTheChannelsOnARealBroker) {
  testing_support::MqttBroker broker(dir);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  const std::string prefix = "homeassistant/sensor/orvenka_lab_pc7/kanal";
  const auto config = [&](int n) { return prefix + std::to_string(n) + "/config"; };
  // What the broker keeps is what a Home Assistant started later reads. The client sends the
  // newest config of a channel (a change within one hand-over replaces the one before), so the
  // broker's retained configs after each run are the measure, not the messages on the way.
  // One channel at start, three after the form (saved for the second run): their configs.
  ASSERT_EQ(runHeadless(testing_support::formScript({{8, "3"}, {11, "s"}}, "j") +
                            "key alt-e\nwait 1s\nkey alt-t\n",
                        "--publish-discovery --publish " + broker.url("lab/pc7"), ""),
            0)
      << errors;
  for (int n = 1; n <= 3; ++n) {
    const std::string c = testing_support::retainedMessage(broker, config(n));
    // The keys Home Assistant's MQTT sensor needs (state_topic; unique_id and the device's
    // identifiers for a device) and those this config promises.
    for (const std::string key :
         {"state_topic", "unique_id", "identifiers", "name", "unit_of_measurement", "state_class",
          "value_template", "availability_topic", "device"})
      EXPECT_NE(c.find("\"" + key + "\":"), std::string::npos) << key << ": " << c;
    EXPECT_EQ(member(c, "state_topic"), "lab/pc7/samples") << c;
    EXPECT_EQ(member(c, "availability_topic"), "lab/pc7/availability") << c;
    EXPECT_EQ(member(c, "unique_id"), "orvenka_lab_pc7_kanal" + std::to_string(n)) << c;
    EXPECT_EQ(member(c, "state_class"), "measurement") << c;
    EXPECT_EQ(member(c, "unit_of_measurement"), "V") << c;
    EXPECT_EQ(member(c, "value_template"), "{{ value_json.werte[" + std::to_string(n - 1) + "] }}")
        << c;
    EXPECT_EQ(member(c, "identifiers"), "\"orvenka_lab_pc7\"") << c;
    EXPECT_NE(c.find(R"("device":{)"), std::string::npos) << c;
    EXPECT_EQ(member(c, "name").substr(0, 6), "Kanal ") << c;
  }
  for (int n = 4; n <= 8; ++n)
    EXPECT_EQ(testing_support::retainedMessage(broker, config(n)), "") << n;
  // Three channels at start, one after the form: the configs of 2 and 3 are cleared again.
  ASSERT_EQ(runHeadless(
                testing_support::formScript({{8, "1"}}, "n") + "wait 1s\n",
                "--options Orvenka.opt --publish-discovery --publish " + broker.url("lab/pc7"), ""),
            0)
      << errors;
  EXPECT_EQ(member(testing_support::retainedMessage(broker, config(1)), "unique_id"),
            "orvenka_lab_pc7_kanal1");
  for (int n = 2; n <= 8; ++n)
    EXPECT_EQ(testing_support::retainedMessage(broker, config(n)), "") << n;
  EXPECT_EQ(testing_support::retainedMessage(broker, "lab/pc7/availability"), "offline");
}

TEST_F(PublishRun, MessagesTheBrokerDeniesAreCountedAsRefusedWithOneWarning) {
  // The status and availability may be written, the samples not: with MQTT 5 the broker's
  // acknowledgements say so.
  testing_support::MqttBroker::Options options;
  options.acl = "topic readwrite lab/acl/status\ntopic readwrite lab/acl/availability\n";
  testing_support::MqttBroker broker(dir, options);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  ASSERT_EQ(runHeadless("key alt-e\nwait 3m\n",
                        "--record messung.csv --publish " + broker.url("lab/acl")),
            0)
      << errors;
  const std::size_t recorded = recordedLines(dir / "messung.csv").size();
  ASSERT_GE(recorded, 3u);
  const std::vector<std::string> lines = linesOf(errors);
  ASSERT_EQ(lines.size(), 2u) << errors;
  EXPECT_EQ(lines[0], "orvenka: --publish " + broker.url("lab/acl") + ": der Broker hat " +
                          std::to_string(recorded) +
                          " Nachrichten abgelehnt (Code 0x87: nicht berechtigt)");
  EXPECT_EQ(lines[1], "orvenka: --publish " + broker.url("lab/acl") +
                          ": 0 Nachrichten zugestellt, 0 verworfen, " + std::to_string(recorded) +
                          " abgelehnt");
  EXPECT_EQ(testing_support::retainedMessage(broker, "lab/acl/availability"), "offline");
}

TEST_F(PublishRun, TlsWithTheBrokersCaIsTakenAnUnknownCaRefused) {
  if (!testing_support::haveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  testing_support::MqttBroker::Options options;
  options.tls = true;
  testing_support::MqttBroker broker(dir, options);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  const std::string url = "mqtts://127.0.0.1:" + std::to_string(broker.port()) + "/lab/tls";
  const std::string script = "key alt-e\nwait 2m\n";
  EXPECT_EQ(runHeadless(script, "--publish " + url + " --publish-ca " + broker.caFile().string()),
            0)
      << errors;
  EXPECT_GE(reportIn(errors).delivered, 2) << errors;
  // The system's store does not know the test's CA.
  EXPECT_EQ(runHeadless(script, "--publish " + url), 2) << errors;
  EXPECT_EQ(linesOf(errors).size(), 1u) << errors;
  EXPECT_NE(errors.find("orvenka: --publish " + url + ": TLS-Verbindung fehlgeschlagen"),
            std::string::npos)
      << errors;
  // The broker's certificate names 127.0.0.1, not localhost: the same line every time, whichever
  // step of the connection notices it.
  const std::string byName = "mqtts://localhost:" + std::to_string(broker.port()) + "/lab/tls";
  for (int run = 0; run < 5; ++run) {
    EXPECT_EQ(
        runHeadless(script, "--publish " + byName + " --publish-ca " + broker.caFile().string()),
        2);
    EXPECT_EQ(errors, "orvenka: --publish " + byName +
                          ": TLS-Verbindung fehlgeschlagen: das Zertifikat des Brokers gilt nicht "
                          "für diesen Rechnernamen\n");
  }
}

TEST_F(PublishRun, BadUrlsAndRefusedConnectionsEndWithOneLineAndStatus2) {
  const std::string port = std::to_string(testing_support::freeLoopbackPort());
  struct Case {
    std::string url;  // as the shell reads it
    std::string shown;
    std::string reason;
  };
  const Case cases[] = {
      {"http://127.0.0.1/t", "http://127.0.0.1/t", "beginnt nicht mit mqtt://"},
      {"mqtt://127.0.0.1", "mqtt://127.0.0.1", "kein Topic"},
      {"mqtt://127.0.0.1:99999/t", "mqtt://127.0.0.1:99999/t", "Portnummer"},
      {"'mqtt://lab:geheim@127.0.0.1/t'", "mqtt://lab:***@127.0.0.1/t", "ORVENKA_MQTT_PASSWORD"},
      {"'mqtt://lab:ge/geheim@127.0.0.1/t'", "mqtt://lab:***@127.0.0.1/t", ""},
      {"'mqtt://127.0.0.1/lab/+'", "mqtt://127.0.0.1/lab/+", "+ noch #"},
      {"\"$(printf 'mqtt://127.0.0.1/la\\033b')\"", "mqtt://127.0.0.1/la\\x1bb", "Steuerzeichen"},
      {"mqtt://no-such-host.invalid/t", "mqtt://no-such-host.invalid:1883/t",
       "unbekannter Rechner"},
      {"mqtt://127.0.0.1:" + port + "/t", "mqtt://127.0.0.1:" + port + "/t",
       "Verbindung abgelehnt"},
      {"mqtt://127.0.0.1/t --publish-ca ca.pem", "mqtt://127.0.0.1/t",
       "--publish-ca gilt nur mit mqtts://"},
      {"mqtts://127.0.0.1/t --publish-ca fehlt.pem", "mqtts://127.0.0.1/t",
       "--publish-ca fehlt.pem lässt sich nicht lesen: "},
      {"mqtts://127.0.0.1/t --publish-ca .", "mqtts://127.0.0.1/t",
       "--publish-ca . lässt sich nicht lesen: "},
      {"mqtts://127.0.0.1/t --publish-ca run.script", "mqtts://127.0.0.1/t",
       "--publish-ca run.script ist kein Zertifikat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runHeadless("snapshot start\n", "--publish " + c.url), 2) << c.url;
    EXPECT_EQ(errors.rfind("orvenka: --publish " + c.shown + ": ", 0), 0u) << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_EQ(linesOf(errors).size(), 1u) << errors;
    EXPECT_EQ(errors.find("geheim"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir / "start.txt")) << c.url;
  }
  // With --publish-retry a refused connection is a warning: the run goes on, and at its end
  // the messages it kept are reported as not delivered.
  EXPECT_EQ(runHeadless("key alt-e\nwait 2m\n",
                        "--publish mqtt://127.0.0.1:" + port + "/t --publish-retry"),
            0)
      << errors;
  EXPECT_NE(errors.find("Verbindung abgelehnt (kein Broker an diesem Port); neue Versuche"),
            std::string::npos)
      << errors;
  const Report report = reportIn(errors);
  EXPECT_EQ(report.delivered, 0) << errors;
  EXPECT_GE(report.undelivered, 2) << errors;
}

// The program on the real clock in a terminal (tmux), so that the broker's absence takes real
// time out of a run.
class PublishInTerminal : public PublishRun {
 protected:
  void SetUp() override {
    PublishRun::SetUp();
    if (IsSkipped()) return;
    if (!testing_support::haveTmux()) GTEST_SKIP() << "tmux is not installed";
#if !defined(ORVENKA_HAVE_TERMINAL)
    GTEST_SKIP() << "built without the terminal display";
#endif
  }

  // Starts the program in the pane with `args`, its standard error into errors.log; the shell
  // says EXIT=status when it ends.
  void startProgram(testing_support::Tmux& t, const std::string& args,
                    const std::string& prefix = "") {
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "'\n"
                                  << prefix << "'" << ORVENKA_BINARY << "' " << args
                                  << " 2>errors.log\necho \"EXIT=$?\"\n";
    t.type(". '" + (dir / "run.sh").string() + "'");
    t.keys("Enter");
  }

  // Stops the run (Alt-T), ends the program (Alt-X) and waits for its end; what it wrote on
  // standard error, empty (with a failure) when it did not end with status 0.
  std::string stopAndQuit(testing_support::Tmux& t) {
    t.keys("M-t");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.keys("M-x");
    const std::string end = t.waitFor("EXIT=", true);
    const std::string errorText = readFile(dir / "errors.log");
    EXPECT_NE(end.find("EXIT=0"), std::string::npos) << end << errorText;
    return end.find("EXIT=0") == std::string::npos ? std::string() : errorText;
  }

  // The options form through the terminal: the text of each field row given (others kept),
  // no saving, and out of the form.
  static void typeForm(testing_support::Tmux& t, const std::map<int, std::string>& rows) {
    testing_support::typeFormWalk(
        testing_support::formWalk(rows, "n"), [&](const std::string& key) { t.keys(key); },
        [&](const std::string& text) { t.type(text); });
  }
};

TEST_F(PublishInTerminal, StatusIsOnlineWhileTheProgramRunsAndTheWillSaysOfflineAfterKill9) {
  testing_support::MqttBroker broker(dir);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  testing_support::Tmux t;
  startProgram(t, "--converter sim --publish " + broker.url("lab/pc2"));
  ASSERT_NE(t.waitFor("Alt-X", true).find("Alt-X"), std::string::npos) << t.pane();
  t.keys("M-e");
  std::string status;
  for (int i = 0; i < 100 && member(status, "zustand") != "online"; ++i)
    status = testing_support::retainedMessage(broker, "lab/pc2/status");
  EXPECT_EQ(member(status, "zustand"), "online") << status;
  EXPECT_EQ(member(status, "kanaele"), "1") << status;
  const pid_t program = t.programPid();
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGKILL), 0);
  for (int i = 0; i < 100 && status != R"({"zustand":"offline"})"; ++i)
    status = testing_support::retainedMessage(broker, "lab/pc2/status");
  EXPECT_EQ(status, R"({"zustand":"offline"})");
}

// The outage in both forms of the sample messages.
class PublishOutage : public PublishInTerminal, public ::testing::WithParamInterface<const char*> {
 protected:
  bool influx() const { return std::string(GetParam()) == "influx"; }
  // A message in the recording's form, and its key (time and number).
  std::string asRecorded(const std::string& message) const {
    return influx() ? influxAsRecordedLine(message, 0, true) : asRecordedLine(message);
  }
  std::string keyOf(const std::string& message) const {
    if (!influx()) return sampleKey(message);
    const std::vector<std::string> f = csvFields(influxAsRecordedLine(message, 0, true));
    return f[0] + "," + f[2];
  }
};

INSTANTIATE_TEST_SUITE_P(Formats, PublishOutage, ::testing::Values("json", "influx"));

TEST_P(PublishOutage, ABrokerAwayForTwoSecondsCostsNoSampleAndExactlyTheDroppedMessages) {
  testing_support::MqttBroker broker(dir);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  // A subscriber with a session of its own: the broker keeps its messages across the restart.
  testing_support::MqttSubscriber subscriber(broker, "lab/pc3/#", dir / "received.txt",
                                             std::string("orvenka-test-outage-") + GetParam());
  ASSERT_TRUE(subscriber.ready());
  testing_support::Tmux t;
  // A queue of 50 messages, half a second of unit "s": two seconds away and the back-off of the
  // reconnect drop some hundreds. The zone is UTC, so that an influx line's time reads back as
  // the recording's.
  startProgram(t,
               std::string("--converter sim --record messung.csv --publish-queue 50 ") +
                   "--publish-format " + GetParam() + " --publish " + broker.url("lab/pc3"),
               "TZ=UTC ");
  ASSERT_NE(t.waitFor("Alt-X", true).find("Alt-X"), std::string::npos) << t.pane();
  typeForm(t, {{8, "8"}, {11, "s"}, {19, "j"}});
  t.keys("M-e");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  broker.stop();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(broker.start()) << readFile(broker.log());
  // Time for both clients to come back (the program's back-off is at most a few seconds).
  std::this_thread::sleep_for(std::chrono::seconds(4));
  const std::string errorText = stopAndQuit(t);
  ASSERT_FALSE(errorText.empty());

  // The run never waited for the broker: the program times every hand-over of a sample to the
  // client and would say so at the end had one taken a noticeable time (a quarter of a second,
  // far above what a busy machine's scheduling costs; a publisher that waited for the network
  // would take seconds). Every sample it took is in the recording, numbered without a gap.
  EXPECT_EQ(errorText.find("Übergabe"), std::string::npos) << errorText;
  const std::vector<std::string> recorded = recordedLines(dir / "messung.csv");
  ASSERT_GT(recorded.size(), 300u);
  for (std::size_t k = 1; k < recorded.size(); ++k) {
    const std::vector<std::string> now = csvFields(recorded[k]);
    const std::vector<std::string> before = csvFields(recorded[k - 1]);
    // A pass of the continuous run ends after sample 600, the next starts at 0.
    const long expected = now[1] == before[1] ? std::stol(before[2]) + 1 : 0;
    ASSERT_EQ(std::stol(now[2]), expected) << recorded[k - 1] << "\n" << recorded[k];
  }

  // Every message arrives or is counted as dropped, and what arrives is the recording's line.
  std::set<std::string> recordedSet(recorded.begin(), recorded.end());
  const Report report = reportIn(errorText);
  const std::vector<std::string> lines =
      subscriber.waitFor([&](const std::vector<std::string>& got) {
        std::set<std::string> unique;
        for (const std::string& p : payloadsOn(got, "lab/pc3/samples"))
          unique.insert(keyOf(p));
        return static_cast<long>(unique.size()) + report.dropped >=
               static_cast<long>(recorded.size());
      });
  std::set<std::string> arrived;
  for (const std::string& p : payloadsOn(lines, "lab/pc3/samples")) {
    EXPECT_EQ(recordedSet.count(asRecorded(p)), 1u) << p;
    arrived.insert(keyOf(p));
  }
  EXPECT_GT(report.dropped, 0) << errorText;
  EXPECT_EQ(report.undelivered, 0) << errorText;
  EXPECT_EQ(static_cast<long>(arrived.size()), report.delivered) << errorText;
  EXPECT_EQ(static_cast<long>(recorded.size() - arrived.size()), report.dropped) << errorText;
  // Back online, the status tells how many were dropped; at the end, all of them.
  const std::vector<std::string> status = payloadsOn(lines, "lab/pc3/status");
  ASSERT_GE(status.size(), 3u);
  EXPECT_EQ(member(status[status.size() - 2], "zustand"), "online");
  EXPECT_GT(std::stol(member(status[status.size() - 2], "verworfen")), 0);
  EXPECT_EQ(status.back(),
            R"({"zustand":"offline","verworfen":)" + std::to_string(report.dropped) + "}");
  EXPECT_EQ(payloadsOn(lines, "lab/pc3/availability").back(), "offline");
}

TEST_F(PublishInTerminal, WithRetryABrokerThatComesUpLaterGetsWhatTheQueueKept) {
  testing_support::MqttBroker broker(dir);
  ASSERT_TRUE(broker.started()) << readFile(broker.log());
  testing_support::MqttSubscriber subscriber(broker, "lab/pc4/samples", dir / "received.txt",
                                             "orvenka-test-retry");
  ASSERT_TRUE(subscriber.ready());
  broker.stop();
  testing_support::Tmux t;
  startProgram(
      t, "--converter sim --record messung.csv --publish-retry --publish " + broker.url("lab/pc4"));
  ASSERT_NE(t.waitFor("Alt-X", true).find("Alt-X"), std::string::npos) << t.pane();
  typeForm(t, {{11, "s"}});
  t.keys("M-e");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(broker.start()) << readFile(broker.log());
  // The run goes on until the client is back and delivering, however long that takes here.
  subscriber.waitFor(
      [](const std::vector<std::string>& got) {
        return payloadsOn(got, "lab/pc4/samples").size() >= 100;
      },
      60);
  const std::string errorText = stopAndQuit(t);
  ASSERT_FALSE(errorText.empty());
  EXPECT_NE(errorText.find("Verbindung abgelehnt (kein Broker an diesem Port); neue Versuche"),
            std::string::npos)
      << errorText;
  // Nothing was lost: the queue of an hour of unit "m" holds these few seconds.
  const std::vector<std::string> recorded = recordedLines(dir / "messung.csv");
  const Report report = reportIn(errorText);
  EXPECT_EQ(report.dropped, 0) << errorText;
  EXPECT_EQ(report.undelivered, 0) << errorText;
  EXPECT_EQ(report.delivered, static_cast<long>(recorded.size())) << errorText;
  const std::vector<std::string> lines =
      subscriber.waitFor([&](const std::vector<std::string>& got) {
        return payloadsOn(got, "lab/pc4/samples").size() >= recorded.size();
      });
  std::set<std::string> arrived;
  for (const std::string& p : payloadsOn(lines, "lab/pc4/samples"))
    arrived.insert(asRecordedLine(p));
  EXPECT_EQ(arrived, std::set<std::string>(recorded.begin(), recorded.end()));
}

}  // namespace
