// The sample publisher: its messages and status from the system's records, the events it
// follows, and a main thread that never allocates for a message, with the real client too.
#include "app/publishing/sample_publisher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "platform/machine.h"
#include "records/run_state.h"
#include "records/settings.h"
#include "support/allocation_counter.h"
#include "support/machine_fixture.h"
#include "support/mqtt_broker.h"
#include "support/program_run.h"
#include "ui_text/options_form.h"

namespace {

// What the program handed to the client, kept in memory.
struct Handed {
  std::vector<std::string> samples;
  std::vector<std::string> status;
  std::vector<std::pair<std::string, std::string>> retained;  // topic, payload
  bool finished = false;
};

class MemoryPublisher final : public hosts::Publisher {
 public:
  explicit MemoryPublisher(Handed& handed) : handed_(handed) {}
  bool start(std::string&, std::string&) override { return true; }
  void post(hosts::MessageTopic topic, std::string_view payload) override {
    if (topic == hosts::MessageTopic::Samples) handed_.samples.emplace_back(payload);
  }
  void setStatus(std::string_view members) override { handed_.status.emplace_back(members); }
  void setRetained(std::string_view topic, std::string_view payload) override {
    handed_.retained.emplace_back(topic, payload);
  }
  hosts::PublishReport finish() override {
    handed_.finished = true;
    return {};
  }

 private:
  Handed& handed_;
};

// The local zone for a test: a POSIX TZ rule, so that no zone file is needed.
class LocalZone {
 public:
  explicit LocalZone(const char* rule) {
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    ::setenv("TZ", rule, 1);
    ::tzset();
  }
  ~LocalZone() {
    if (hadOld_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  std::string old_;
  bool hadOld_ = false;
};

TEST(EpochMilliseconds, TheLocalTimeWithTheOffsetOfItsMoment) {
  // Central Europe: +01:00 in winter, +02:00 from the last Sunday of March to that of October.
  const LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    platform::CalendarDate date;
    platform::ClockTime time;
    std::int64_t ms;
  };
  const Case cases[] = {
      {{2024, 1, 15}, {12, 0, 0, 0}, 1705316400000},     // 11:00Z
      {{2024, 7, 1}, {12, 0, 0, 25}, 1719828000250},     // 10:00:00.25Z
      {{2024, 3, 31}, {1, 59, 59, 99}, 1711846799990},   // 00:59:59.99Z, just before the change
      {{2024, 3, 31}, {3, 0, 0, 0}, 1711846800000},      // 01:00Z, right after it
      {{2024, 10, 27}, {3, 0, 0, 0}, 1729994400000},     // 02:00Z, after the hour set back
      {{2000, 1, 1}, {0, 0, 0, 0}, 946681200000},        // 1999-12-31T23:00Z
      {{2024, 2, 29}, {23, 59, 59, 99}, 1709247599990},  // a leap day
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::epochMilliseconds(c.date, c.time), c.ms)
        << c.date.year << "-" << int(c.date.month) << "-" << int(c.date.day) << " " << c.time.hour;
}

class SamplePublisherTest : public testing_support::MachineTest {
 protected:
  void start(app::SamplePublisher& publisher) {
    std::string error;
    std::string warning;
    ASSERT_TRUE(publisher.start(std::make_unique<MemoryPublisher>(handed), error, warning));
  }
  // The records as a sample of a run leaves them.
  static void takeSample(std::uint8_t channels, std::int16_t pass, std::int16_t number,
                         platform::ClockTime time) {
    RunState = kRunOn;
    settings.channelCount = channels;
    passNo = pass;
    sampleNo = number;
    currentTime = time;
    const double values[] = {2.5024437927663734, 0,    0.001220703125,
                             5.0036656891495603, 1.25, 1.0000000000000001e-05,
                             4.9999999999999991, 0};
    for (int n = 1; n <= kChannels; ++n)
      channelTable[n].value = values[n - 1];
    platform::reportSample();
  }
  Handed handed;
};

TEST_F(SamplePublisherTest, OneMessageAfterEachSampleWithTheRecordingsFields) {
  const LocalZone zone("UTC-2");  // +02:00 all year
  app::SamplePublisher publisher;
  start(publisher);
  settings.channelUnit = "mV";
  // "Zelle "ä" \ ♪" in CP437: the quote and the backslash escaped, the rest in UTF-8.
  settings.objectName = "Zelle \"\x84\" \\ \x0d";
  takeSample(8, 3, 601, {23, 59, 59, 99});
  // The name and the unit as they are at the sample, whenever they change.
  settings.channelUnit = "V";
  settings.objectName = "Akku";
  takeSample(3, 0, 1, {0, 0, 0, 0});
  RunState.clear();
  platform::reportSample();  // no run: nothing to tell
  ASSERT_EQ(handed.samples.size(), 2u);
  EXPECT_EQ(handed.samples[0],
            R"({"zeit":"2000-01-01T23:59:59.99","ts":946763999990,"dg":3,"nr":600,)"
            R"("objekt":"Zelle \"ä\" \\ ♪",)"
            R"("einheit":"mV","werte":[2.5024437927663734,0,0.001220703125,5.0036656891495603,)"
            R"(1.25,1.0000000000000001e-05,4.9999999999999991,0]})");
  EXPECT_EQ(handed.samples[1],
            R"({"zeit":"2000-01-01T00:00:00.00","ts":946677600000,"dg":0,"nr":0,)"
            R"("objekt":"Akku","einheit":"V","werte":[2.5024437927663734,0,0.001220703125]})");
  publisher.finish();
  EXPECT_TRUE(handed.finished);
  takeSample(1, 1, 1, {12, 0, 0, 0});
  EXPECT_EQ(handed.samples.size(), 2u) << "told after the end";
}

TEST_F(SamplePublisherTest, InfluxLinesCarryTheValuesAsTheRecordingHasThemAndEscapedTags) {
  const LocalZone zone("UTC-2");
  app::SamplePublisher publisher;
  publisher.setForm(hosts::PublishFormat::Influx, "lab/pc 1,a=b", false);
  start(publisher);
  settings.objectName = "Zelle \x84, x=1";  // "Zelle ä, x=1"
  takeSample(3, 3, 601, {23, 59, 59, 99});
  settings.objectName = "";
  takeSample(1, 0, 1, {0, 0, 0, 0});
  takeSample(1, 0, 2, {0, 0, 0, 0});   // the same hundredth: a nanosecond later
  takeSample(1, 0, 3, {0, 0, 0, 50});  // the same second
  ASSERT_EQ(handed.samples.size(), 4u);
  EXPECT_EQ(handed.samples[0],
            R"(orvenka,objekt=Zelle\ ä\,\ x\=1,topic=lab/pc\ 1\,a\=b )"
            R"(kanal1=2.5024437927663734,kanal2=0,kanal3=0.001220703125,dg=3i,nr=600i )"
            "946763999990000000");
  // No object name: no tag (the protocol takes no empty one).
  EXPECT_EQ(handed.samples[1],
            R"(orvenka,topic=lab/pc\ 1\,a\=b kanal1=2.5024437927663734,dg=0i,nr=0i )"
            "946677600000000000");
  EXPECT_EQ(handed.samples[2],
            R"(orvenka,topic=lab/pc\ 1\,a\=b kanal1=2.5024437927663734,dg=0i,nr=1i )"
            "946677600000000001");
  EXPECT_EQ(handed.samples[3],
            R"(orvenka,topic=lab/pc\ 1\,a\=b kanal1=2.5024437927663734,dg=0i,nr=2i )"
            "946677600500000000");
}

// A backslash that ends a tag, or stands before an escaped character, would take the separator
// or the escape with it (InfluxDB refuses the line: "invalid tag format"); it gets one before it.
// Backslashes elsewhere stand for themselves.
TEST_F(SamplePublisherTest, InfluxTagsEndingInABackslashKeepTheirSeparator) {
  const struct {
    const char* topic;
    const char* tag;
  } cases[] = {
      {"lab\\", "lab\\\\"},
      {"lab\\\\", "lab\\\\\\\\"},
      {"a\\,b", "a\\\\\\,b"},
      {"a\\b", "a\\b"},
  };
  for (const auto& c : cases) {
    app::SamplePublisher publisher;
    publisher.setForm(hosts::PublishFormat::Influx, c.topic, false);
    start(publisher);
    handed.samples.clear();
    settings.objectName = "Zelle\\";
    takeSample(1, 0, 1, {0, 0, 0, 0});
    ASSERT_EQ(handed.samples.size(), 1u) << c.topic;
    EXPECT_EQ(handed.samples[0].substr(0, handed.samples[0].find(" kanal1")),
              std::string("orvenka,objekt=Zelle\\\\,topic=") + c.tag)
        << c.topic;
  }
}

// Topics that differ only in what an id cannot hold keep ids of their own.
TEST_F(SamplePublisherTest, DiscoveryIdsOfDifferentTopicsDiffer) {
  std::vector<std::string> ids;
  for (const char* topic : {"lab/\xC3\xA4", "lab/\xC3\xB6", "lab/pc1", "lab_pc1", "lab pc1"}) {
    app::SamplePublisher publisher;
    publisher.setForm(hosts::PublishFormat::Json, topic, true);
    start(publisher);
    handed.retained.clear();
    useScript("key j\n");
    startMainLoop();
    ASSERT_FALSE(handed.retained.empty()) << topic;
    const std::string& config = handed.retained[0].second;
    const std::size_t at = config.find(R"("unique_id":")");
    ASSERT_NE(at, std::string::npos) << config;
    ids.push_back(config.substr(at, config.find('"', at + 13) - at));
  }
  EXPECT_EQ(ids[2], R"("unique_id":"orvenka_lab_pc1_kanal1)") << "a plain topic keeps its id";
  for (std::size_t a = 0; a < ids.size(); ++a)
    for (std::size_t b = a + 1; b < ids.size(); ++b)
      EXPECT_NE(ids[a], ids[b]);
}

TEST_F(SamplePublisherTest, DiscoveryConfigsFollowTheChannelsAndTheirUnit) {
  app::SamplePublisher publisher;
  publisher.setForm(hosts::PublishFormat::Json, "lab/pc1", true);
  start(publisher);
  useScript("key j\n");
  startMainLoop();
  // At start: one config for the one channel, the seven others cleared.
  ASSERT_EQ(handed.retained.size(), 8u);
  const std::string prefix = "homeassistant/sensor/orvenka_lab_pc1/kanal";
  EXPECT_EQ(handed.retained[0].first, prefix + "1/config");
  EXPECT_EQ(
      handed.retained[0].second,
      R"({"name":"Kanal 1","unique_id":"orvenka_lab_pc1_kanal1",)"
      R"("object_id":"orvenka_lab_pc1_kanal1","state_topic":"lab/pc1/samples",)"
      R"("value_template":"{{ value_json.werte[0] }}","unit_of_measurement":"V",)"
      R"("device_class":"voltage","state_class":"measurement","availability_topic":"lab/pc1/availability",)"
      R"("device":{"identifiers":["orvenka_lab_pc1"],"name":"Akku 700mAh",)"
      R"("manufacturer":"Orvenka","model":"Orvenka für Linux"}})");
  for (std::size_t k = 1; k < 8; ++k) {
    EXPECT_EQ(handed.retained[k].first, prefix + std::to_string(k + 1) + "/config");
    EXPECT_EQ(handed.retained[k].second, "");
  }
  // Three channels of a label "QUANTITY in UNIT" that is no voltage: the first again (its unit
  // changed), two more; the rest stay.
  handed.retained.clear();
  settings.channelCount = 3;
  settings.yLabel = "I in mA";
  platform::reportOptionsClosed();
  ASSERT_EQ(handed.retained.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(handed.retained[k].first, prefix + std::to_string(k + 1) + "/config");
    EXPECT_NE(handed.retained[k].second.find(R"("unit_of_measurement":"mA","state_class":)"),
              std::string::npos)
        << handed.retained[k].second;
    EXPECT_NE(handed.retained[k].second.find("werte[" + std::to_string(k) + "]"),
              std::string::npos);
  }
  // Back to one: channels 2 and 3 cleared; a closing without changes sends nothing.
  handed.retained.clear();
  settings.channelCount = 1;
  platform::reportOptionsClosed();
  platform::reportOptionsClosed();
  ASSERT_EQ(handed.retained.size(), 2u);
  EXPECT_EQ(handed.retained[0], std::make_pair(prefix + "2/config", std::string()));
  EXPECT_EQ(handed.retained[1], std::make_pair(prefix + "3/config", std::string()));
}

TEST_F(SamplePublisherTest, TheStatusTellsTheSettingsAtTheStartAndWhenTheFormCloses) {
  app::SamplePublisher publisher;
  start(publisher);
  EXPECT_TRUE(handed.status.empty()) << "before the system has its settings";
  useScript("key j\n");
  startMainLoop();
  ASSERT_EQ(handed.status.size(), 1u);
  EXPECT_EQ(handed.status[0],
            R"("kanaele":1,"einheit_x":"h","skala_x":10,"einheit_y":"U in V","skala_y":2,)"
            R"("warn_min":1,"warn_max":1.45,"objekt":"Akku 700mAh","einheit":"Volt")");
  settings.channelCount = 8;
  settings.xUnit = "s";
  settings.warnMax = 1.875;
  runOptionsForm([] {});
  ASSERT_EQ(handed.status.size(), 2u);
  EXPECT_EQ(handed.status[1],
            R"("kanaele":8,"einheit_x":"s","skala_x":10,"einheit_y":"U in V","skala_y":2,)"
            R"("warn_min":1,"warn_max":1.875,"objekt":"Akku 700mAh","einheit":"Volt")");
}

TEST_F(SamplePublisherTest, HandingOverASampleToTheRealClientAllocatesNothingOnTheMainThread) {
#if !defined(ORVENKA_HAVE_MOSQUITTO)
  GTEST_SKIP() << "built without libmosquitto";
#endif
  if (testing_support::mosquittoProgram().empty()) GTEST_SKIP() << "mosquitto is not installed";
  const testing_support::TempFolder folder("publisher-allocation");
  testing_support::MqttBroker broker(folder.path());
  ASSERT_TRUE(broker.started());
  hosts::PublishSettings client;
  std::string error;
  ASSERT_TRUE(hosts::parseBrokerUrl(broker.url("lab/alloc"), client.url, error)) << error;
  client.queueCapacity = 100;
  app::SamplePublisher publisher;
  std::string warning;
  ASSERT_TRUE(publisher.start(hosts::makeMqttPublisher(client), error, warning)) << error;
  settings.objectName = "Akku 700mAh";
  settings.channelUnit = "Volt";
  testing_support::AllocationWindow window;
  // More samples than the queue holds: handing over, dropping and the status all run.
  for (int k = 1; k <= 2000; ++k) {
    takeSample(8, 1, static_cast<std::int16_t>(k % 600 + 1), {12, 0, 0, 0});
    if (k % 500 == 0) platform::reportOptionsClosed();
  }
  EXPECT_EQ(window.close(), 0u) << testing_support::AllocationWindow::firstAllocationSites();
  const hosts::PublishReport report = publisher.finish();
  EXPECT_EQ(report.delivered + report.dropped + report.undelivered, 2000u);
  EXPECT_EQ(report.undelivered, 0u);
}

}  // namespace
