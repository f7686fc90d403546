// The sample publisher: its messages and status from the system's records, the events it
// follows, and a main thread that never allocates for a message, with the real client too.
#include "app/sample_publisher.h"

#include <gtest/gtest.h>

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
  // The payloads are views, so each is copied into a string here and can be compared after the
  // call has returned.
  std::vector<std::string> samples;
  std::vector<std::string> status;
  std::vector<std::pair<std::string, std::string>> retained;  // topic, payload
  bool finished = false;
};

class MemoryPublisher final : public hosts::Publisher {
 public:
  // Keeps only a reference, so the Handed must outlive the publisher. The fixture's member does,
  // as each test's SamplePublisher is a local of the test body.
  explicit MemoryPublisher(Handed& handed) : handed_(handed) {}
  bool start(std::string&, std::string&) override { return true; }
  // Messages on topics other than Samples are dropped here, so the counts in the tests are counts
  // of samples alone.
  void post(hosts::MessageTopic topic, std::string_view payload) override {
    if (topic == hosts::MessageTopic::Samples) handed_.samples.emplace_back(payload);
  }
  // The text is a run of JSON members without the enclosing braces, as the expected strings below
  // show.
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

class SamplePublisherTest : public testing_support::MachineTest {
 protected:
  // The SamplePublisher takes over the MemoryPublisher, so the tests look at `handed` for what
  // arrived. A failed ASSERT leaves only this helper, not the test that called it.
  void start(app::SamplePublisher& publisher) {
    std::string error;
    std::string warning;
    ASSERT_TRUE(publisher.start(std::make_unique<MemoryPublisher>(handed), error, warning));
  }
  // The records as a sample of a run leaves them.
  static void takeSample(std::uint8_t channels, std::int16_t pass, std::int16_t number,
                         platform::ClockTime time) {
    // Without a run in progress reportSample yields no message, so this has to be set before the
    // report at the end.
    RunState = kRunOn;
    settings.channelCount = channels;
    passNo = pass;
    sampleNo = number;
    currentTime = time;
    // Several values need up to 17 significant digits, so a message that rounds them shows up in
    // the comparison. Zeros and a very small number cover the short and the exponent forms.
    const double values[] = {2.5024437927663734, 0,    0.001220703125,
                             5.0036656891495603, 1.25, 1.0000000000000001e-05,
                             4.9999999999999991, 0};
    // channelTable counts from 1 and the array from 0. All the channels are filled whatever
    // `channels` says, so that a message listing too many of them is noticed.
    for (int n = 1; n <= kChannels; ++n)
      channelTable[n].value = values[n - 1];
    // The tests read `handed` straight after this, so the message must have been handed over by
    // the time the call returns.
    platform::reportSample();
  }
  Handed handed;
};

TEST_F(SamplePublisherTest, OneMessageAfterEachSampleWithTheRecordingsFields) {
  app::SamplePublisher publisher;
  start(publisher);
  settings.channelUnit = "mV";
  // "Zelle "ä" \ ♪" in CP437: the quote and the backslash escaped, the rest in UTF-8.
  settings.objectName = "Zelle \"\x84\" \\ \x0d";
  // The message counts samples from 0 and the records from 1: sampleNo 601 appears as "nr":600.
  takeSample(8, 3, 601, {23, 59, 59, 99});
  // With three channels set, "werte" ends after the third value although the table still holds
  // eight.
  takeSample(3, 0, 1, {0, 0, 0, 0});
  RunState.clear();
  platform::reportSample();  // no run: nothing to tell
  ASSERT_EQ(handed.samples.size(), 2u);
  EXPECT_EQ(handed.samples[0],
            R"({"zeit":"2000-01-01T23:59:59.99","dg":3,"nr":600,"objekt":"Zelle \"ä\" \\ ♪",)"
            R"("einheit":"mV","werte":[2.5024437927663734,0,0.001220703125,5.0036656891495603,)"
            R"(1.25,1.0000000000000001e-05,4.9999999999999991,0]})");
  EXPECT_EQ(handed.samples[1],
            R"({"zeit":"2000-01-01T00:00:00.00","dg":0,"nr":0,"objekt":"Zelle \"ä\" \\ ♪",)"
            R"("einheit":"mV","werte":[2.5024437927663734,0,0.001220703125]})");
  publisher.finish();
  EXPECT_TRUE(handed.finished);
  // takeSample switches the run on again, so the silence checked next comes from finish and not
  // from a missing run.
  takeSample(1, 1, 1, {12, 0, 0, 0});
  EXPECT_EQ(handed.samples.size(), 2u) << "told after the end";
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
  // Changing the settings sends nothing by itself. The three changes arrive together in one second
  // status once the form closes.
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
  // Far below the 2000 samples posted, so that a full queue is part of what is measured.
  client.queueCapacity = 100;
  app::SamplePublisher publisher;
  std::string warning;
  ASSERT_TRUE(publisher.start(hosts::makeMqttPublisher(client), error, warning)) << error;
  // The texts are set before the window opens, so that only the handing over is counted and not
  // the preparation.
  settings.objectName = "Akku 700mAh";
  settings.channelUnit = "Volt";
  // Counting begins after the client has started and ends before finish, so what those two
  // allocate does not matter here.
  testing_support::AllocationWindow window;
  // More samples than the queue holds: handing over, dropping and the status all run.
  for (int k = 1; k <= 2000; ++k) {
    // The number stays within 1 to 600: k = 599 gives 600 and k = 600 gives 1 again.
    takeSample(8, 1, static_cast<std::int16_t>(k % 600 + 1), {12, 0, 0, 0});
    // Reached at k = 500, 1000, 1500 and 2000, so the status path runs four times inside the
    // window.
    if (k % 500 == 0) platform::reportOptionsClosed();
  }
  EXPECT_EQ(window.close(), 0u) << testing_support::AllocationWindow::firstAllocationSites();
  const hosts::PublishReport report = publisher.finish();
  // How many are delivered and how many dropped depends on timing, but each sample must be counted
  // in exactly one of the three. The status messages are not part of the sum.
  EXPECT_EQ(report.delivered + report.dropped + report.undelivered, 2000u);
  // With the broker running, finish must not leave samples behind in the queue.
  EXPECT_EQ(report.undelivered, 0u);
}

}  // namespace
