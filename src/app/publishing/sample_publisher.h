// The sample publisher (--publish URL): every sample as a message to an MQTT broker (JSON or
// InfluxDB's line protocol), the settings as the broker's retained status, and with
// --publish-discovery Home Assistant's discovery configs.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/common/sample_sinks.h"
#include "hosts/publish/publisher.h"
#include "platform/bounded_text.h"
#include "platform/clock_time.h"

namespace app {

class AlarmDetector;
struct Alarm;

// The sample's time in milliseconds since the epoch: its local date and time of day read with
// the host's UTC offset at that moment (a time of the hour a clock is set back twice reads as
// the first of the two).
std::int64_t epochMilliseconds(const platform::CalendarDate& date, const platform::ClockTime& t);

// The longest topic (escaped) that a line of --publish-format influx holds beside the rest.
inline constexpr std::size_t kInfluxTopicMax = 96;

// Takes every sample after the recorder and the alarm (app/common/sample_sinks.h) and hands the
// client one message for TOPIC/samples:
//   {"zeit":"2000-01-01T12:00:00.00","ts":946728000000,"dg":1,"nr":0,"objekt":"Akku 700mAh",
//    "einheit":"Volt","werte":[1.25,...]}
// with the time (as text and in milliseconds since the epoch), pass and number of the
// recording's line and as many values as channels, each with the recording's 17 significant
// digits; or with PublishFormat::Influx one line of InfluxDB's line protocol:
//   orvenka,objekt=Akku\ 700mAh,topic=lab/pc1 kanal1=1.25,...,dg=1i,nr=0i 946728000000000000
// (a sample that shares its hundredth with the one before it is a nanosecond later)
// At start and whenever the options form closes it gives the client the settings for the
// retained TOPIC/status (and the discovery configs). Like the recorder it only reads, and the
// loop never waits for the network.
class SamplePublisher {
 public:
  SamplePublisher() = default;
  SamplePublisher(const SamplePublisher&) = delete;
  SamplePublisher& operator=(const SamplePublisher&) = delete;
  ~SamplePublisher();  // stops observing and ends the client (finish, without a report)

  // Installs `client`, tells it the settings, starts it and observes samples and the options
  // form. Returns false with `error` when the client fails to start; `warning` says why a first
  // connection failed when the client keeps trying.
  bool start(std::unique_ptr<hosts::Publisher> client, std::string& error, std::string& warning);
  // The form of the sample messages, the topic below which they go (for the influx line's tag
  // and the discovery configs), and whether Home Assistant's discovery configs are published.
  void setForm(hosts::PublishFormat format, std::string topic, bool discovery);
  // How messages name the broker: "--publish mqtt://USER@HOST:PORT/TOPIC", no password.
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& name() const { return name_; }
  // The message of `sample`; nothing while no run is on.
  void publishSample(const Sample& sample);
  // The settings as the status's JSON members.
  void publishSettings();
  // Publishes every alarm of `alarms` (--alarm) on TOPIC/alarms, until finish:
  //   {"zeit":"2000-01-01T12:00:00.00","kanal":2,"wert":0.97751710654936463,"grenze":"min",
  //    "warnwert":1,"objekt":"Akku 700mAh"}
  void publishAlarmsOf(AlarmDetector& alarms);
  // The message of one alarm.
  void publishAlarm(const Alarm& alarm);
  // The orderly end: what became of the messages. Nothing after it is published.
  hosts::PublishReport finish();

  bool isRunning() const { return client_ != nullptr; }
  // The longest time one sample's hand-over to the client took (forming included).
  std::chrono::steady_clock::duration longestHandOver() const { return longestHandOver_; }

 private:
  char* putJsonSample(char* out, char* end, const Sample& sample, std::int64_t ms);
  char* putInfluxSample(char* out, char* end, const Sample& sample, std::int64_t ms);
  std::string_view settingsPart();
  std::int64_t sampleMilliseconds(const platform::ClockInstant& instant);
  void publishDiscovery();

  // The part of every sample's message that the settings give (the influx line's measurement
  // and tags; JSON's object and unit, up to the values), formed again only when the object's
  // name or the unit differs from the one it was formed from.
  struct SettingsPart {
    platform::BoundedText<20> objectName;
    platform::BoundedText<10> channelUnit;
    std::array<char, hosts::kMessageCapacity> bytes{};
    std::size_t length = 0;
    bool formed = false;
  };
  // The milliseconds since the epoch of the start of the local second looked up last (a clock
  // without an offset): the zone is read once a second, not for each of its samples.
  struct LocalSecond {
    platform::CalendarDate date;
    platform::ClockTime time;  // its hundredths 0
    std::int64_t ms = 0;
    bool known = false;
  };

  std::unique_ptr<hosts::Publisher> client_;
  AlarmDetector* alarms_ = nullptr;  // whose alarms are published
  std::string name_;
  std::array<char, hosts::kMessageCapacity> message_{};  // the message being formed, reused
  hosts::PublishFormat format_ = hosts::PublishFormat::Json;
  std::string topic_;
  std::string influxTags_;  // ",topic=..." escaped once
  SettingsPart settingsPart_;
  LocalSecond localSecond_;
  std::int64_t influxLastMs_ = -1;  // the time of the last influx line, and how many before it
  long influxRepeat_ = 0;           // shared it
  bool discovery_ = false;
  std::array<std::string, 8> discoveryGiven_;  // the configs last given, one per channel
  bool discoveryStarted_ = false;
  std::chrono::steady_clock::duration longestHandOver_{};
};

// The --publish options of the command line.
struct PublishOptions {
  std::string url;                                           // --publish URL
  std::string ca;                                            // --publish-ca FILE
  std::size_t queue = hosts::kDefaultPublishQueue;           // --publish-queue N
  bool retry = false;                                        // --publish-retry
  hosts::PublishFormat format = hosts::PublishFormat::Json;  // --publish-format
  bool discovery = false;                                    // --publish-discovery
  // A full queue waits for the broker (a run on the virtual clock) instead of dropping.
  bool waitForRoom = false;
};

// Starts `publisher` for the --publish options `options` (the password from
// ORVENKA_MQTT_PASSWORD). On failure prints one line on standard error, naming the URL without a
// password, and returns false (the program then ends with status 2, before the screen is
// touched).
bool startPublishing(SamplePublisher& publisher, const PublishOptions& options);

// Ends `publisher` and prints what became of its messages on standard error.
void finishPublishing(SamplePublisher& publisher);

}  // namespace app
