// The sample publisher: forms each sample's message (JSON or an InfluxDB line), the status and
// the discovery configs from the system's records and hands them to the MQTT client.
#include "app/publishing/sample_publisher.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <type_traits>

#include "app/alarm/alarm.h"
#include "app/common/observers.h"
#include "app/common/read_file.h"
#include "app/common/report_error.h"
#include "app/common/sample_text.h"
#include "platform/cp437.h"
#include "platform/errno_text.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "records/settings.h"

namespace app {

namespace {

void takeSample(void* publisher, const Sample& sample) {
  static_cast<SamplePublisher*>(publisher)->publishSample(sample);
}

void observeSettings(void* publisher) {
  static_cast<SamplePublisher*>(publisher)->publishSettings();
}

void observeAlarm(void* publisher, const Alarm& alarm) {
  static_cast<SamplePublisher*>(publisher)->publishAlarm(alarm);
}

// A UTF-8 text (a topic) as a JSON string.
void appendJsonUtf8(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += c;
    }
  }
  out += '"';
}

// A CP437 text as a JSON string, appended.
void appendJsonText(std::string& out, std::string_view cp437) {
  char buffer[256];
  const char* end = putJsonText(buffer, buffer + sizeof buffer, cp437);
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

bool influxSpecial(char c) {
  return c == ',' || c == '=' || c == ' ';
}

// Whether the backslash at `at` of `text` needs one before it: InfluxDB's scanner takes a
// backslash with the byte after it, so a run of them that ends the value or stands before an
// escaped byte would take the separator or the escape with it; a backslash elsewhere stands
// for itself.
bool influxBackslashEscaped(std::string_view text, std::size_t at) {
  std::size_t after = at;
  while (after < text.size() && text[after] == '\\')
    ++after;
  return after == text.size() || influxSpecial(text[after]);
}

// A text as a tag value of InfluxDB's line protocol: comma, equals sign and blank behind a
// backslash, and a backslash where the scanner would take it as an escape; `cp437` says
// whether it is converted to UTF-8 first.
char* putInfluxTag(char* out, char* end, std::string_view text, bool cp437) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    char utf8[4];
    std::size_t n = 1;
    utf8[0] = c;
    if (cp437)
      n = platform::encodeUtf8(platform::cp437ToUnicode(static_cast<unsigned char>(c)), utf8);
    if (n == 1 && (influxSpecial(c) || (c == '\\' && influxBackslashEscaped(text, i))))
      out = putChar(out, end, '\\');
    if (static_cast<std::size_t>(end - out) < n) return out;
    out = putText(out, end, std::string_view(utf8, n));
  }
  return out;
}

// Home Assistant's ids take letters, digits, '_' and '-' only. A topic of letters, digits, '-'
// and '/' (which becomes '_') keeps its plain id; any other gets a short hash of the whole topic
// after it, so that "lab/ä" and "lab/ö", or "lab/pc1" and "lab_pc1", never share an id.
std::string discoveryId(std::string_view text) {
  std::string id;
  bool plainTopic = true;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : text) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain && c != '/') plainTopic = false;
    id += plain ? c : '_';
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  if (!plainTopic) {
    char suffix[10];
    std::snprintf(suffix, sizeof suffix, "_%08x", static_cast<unsigned>(hash));
    id += suffix;
  }
  return id;
}

// Home Assistant's unit of a channel from the Y label: "U in V" is a voltage in V, the unit
// after " in "; a label without it is taken as the unit.
std::string_view discoveryUnit(std::string_view label) {
  const std::size_t in = label.rfind(" in ");
  if (in == std::string_view::npos || in + 4 >= label.size()) return label;
  return label.substr(in + 4);
}

// Longer than this, a hand-over to the client is reported at the end.
constexpr std::chrono::milliseconds kSlowHandOver{250};

// What an MQTT 5 reason code of a refused message says.
std::string refusalText(int reason) {
  switch (reason) {
    case 0x87:
      return "nicht berechtigt";
    case 0x90:
      return "Topic ungültig";
    case 0x97:
      return "Kontingent überschritten";
    case 0x99:
      return "Nutzdaten ungültig";
    case 0x83:
      return "vom Broker abgewiesen";
    default:
      return "Fehler";
  }
}

// A setting's number in its shortest exact form ("1.45", "10").
char* putSetting(char* out, char* end, double value) {
  const auto [last, ec] = std::to_chars(out, end, value);
  return ec == std::errc{} ? last : out;
}

}  // namespace

std::int64_t epochMilliseconds(const platform::CalendarDate& date, const platform::ClockTime& t) {
  using namespace std::chrono;
  // The local time read as if it were UTC, then moved by the zone's offset at that moment
  // (localtime_r, unlike mktime, reads the zone once, without allocating for every call).
  const sys_days day = year{date.year} / month{date.month} / std::chrono::day{date.day};
  const std::int64_t asUtc =
      day.time_since_epoch().count() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  const auto offsetAt = [](std::int64_t seconds) {
    const auto when = static_cast<std::time_t>(seconds);
    std::tm local{};
    return localtime_r(&when, &local) ? static_cast<std::int64_t>(local.tm_gmtoff) : 0;
  };
  const std::int64_t offset = offsetAt(asUtc - offsetAt(asUtc));
  return (asUtc - offset) * 1000 + t.hundredths * 10;
}

SamplePublisher::~SamplePublisher() {
  if (client_) finish();
}

bool SamplePublisher::start(std::unique_ptr<hosts::Publisher> client, std::string& error,
                            std::string& warning) {
  prepareChannelValueTexts();
  // The zone is read here, not at the first sample.
  ::tzset();
  client_ = std::move(client);
  if (!client_->start(error, warning)) {
    client_.reset();
    return false;
  }
  // The sink after the recorder and the alarm (app/common/sample_sinks.h): a sample's line is
  // handed to its writer before its message leaves.
  setSampleSink(SinkSlot::Publisher, &takeSample, this);
  // The status tells the settings once the system has its start settings, and again after
  // every change in the options form.
  addStartObserver(&observeSettings, this);
  addOptionsObserver(&observeSettings, this);
  return true;
}

void SamplePublisher::setForm(hosts::PublishFormat format, std::string topic, bool discovery) {
  settingsPart_.formed = false;
  format_ = format;
  topic_ = std::move(topic);
  discovery_ = discovery;
  char buffer[kInfluxTopicMax + 8];
  char* out = putText(buffer, buffer + sizeof buffer, ",topic=");
  out = putInfluxTag(out, buffer + sizeof buffer, topic_, false);
  influxTags_.assign(buffer, static_cast<std::size_t>(out - buffer));
}

// The sample's time in milliseconds since the epoch: on the clock's own UTC offset where it
// knows one (the real clock, also in the hour that the change to winter time repeats), else
// the local zone's offset at that time of day (the virtual clock), which depends on the second
// alone: the samples of one second share the zone's answer.
std::int64_t SamplePublisher::sampleMilliseconds(const platform::ClockInstant& instant) {
  if (instant.hasOffset) return platform::epochHundredthsOf(instant) * 10;
  platform::ClockTime second = instant.time;
  second.hundredths = 0;
  LocalSecond& last = localSecond_;
  if (!last.known || !(last.date == instant.date) || !(last.time == second))
    last = {instant.date, second, epochMilliseconds(instant.date, second), true};
  return last.ms + instant.time.hundredths * 10;
}

std::string_view SamplePublisher::settingsPart() {
  static_assert(std::is_same_v<decltype(settingsPart_.objectName), decltype(settings.objectName)>);
  static_assert(
      std::is_same_v<decltype(settingsPart_.channelUnit), decltype(settings.channelUnit)>);
  SettingsPart& part = settingsPart_;
  const bool influx = format_ == hosts::PublishFormat::Influx;
  if (part.formed && part.objectName.view() == settings.objectName.view() &&
      (influx || part.channelUnit.view() == settings.channelUnit.view()))
    return {part.bytes.data(), part.length};
  part.objectName = settings.objectName;
  part.channelUnit = settings.channelUnit;
  char* out = part.bytes.data();
  char* const end = part.bytes.data() + part.bytes.size();
  if (influx) {
    out = putText(out, end, "orvenka");
    // A tag may not be empty: a run without an object name has none.
    if (!part.objectName.view().empty()) {
      out = putText(out, end, ",objekt=");
      out = putInfluxTag(out, end, part.objectName.view(), true);
    }
    out = putText(out, end, influxTags_);
  } else {
    out = putText(out, end, R"(,"objekt":)");
    out = putJsonText(out, end, part.objectName.view());
    out = putText(out, end, R"(,"einheit":)");
    out = putJsonText(out, end, part.channelUnit.view());
    out = putText(out, end, R"(,"werte":[)");
  }
  part.length = static_cast<std::size_t>(out - part.bytes.data());
  part.formed = true;
  return {part.bytes.data(), part.length};
}

void SamplePublisher::publishSample(const Sample& sample) {
  if (!client_ || !sample.runOn) return;
  const auto started = std::chrono::steady_clock::now();
  char* out = message_.data();
  char* const end = message_.data() + message_.size();
  const std::int64_t ms = sampleMilliseconds(sample.instant);
  out = format_ == hosts::PublishFormat::Influx ? putInfluxSample(out, end, sample, ms)
                                                : putJsonSample(out, end, sample, ms);
  client_->post(hosts::MessageTopic::Samples,
                std::string_view(message_.data(), static_cast<std::size_t>(out - message_.data())));
  longestHandOver_ = std::max(longestHandOver_, std::chrono::steady_clock::now() - started);
}

char* SamplePublisher::putInfluxSample(char* out, char* end, const Sample& sample,
                                       std::int64_t ms) {
  static constexpr std::string_view kFields[] = {" kanal1=", ",kanal2=", ",kanal3=", ",kanal4=",
                                                 ",kanal5=", ",kanal6=", ",kanal7=", ",kanal8="};
  static_assert(std::size(kFields) == kChannels);
  out = putText(out, end, settingsPart());
  for (int n = 1; n <= sample.channelCount && n <= kChannels; ++n) {
    out = putText(out, end, kFields[n - 1]);
    out = putChannelValue(out, end, sample.values[static_cast<std::size_t>(n)]);
  }
  out = putText(out, end, sample.channelCount > 0 ? ",dg=" : " dg=");
  out = putNumber(out, end, sample.pass);
  out = putText(out, end, "i,nr=");
  out = putNumber(out, end, sample.number);
  out = putText(out, end, "i ");
  // A point is its measurement, tags and time: a sample that shares its hundredth with the one
  // before it (the first two of a run do) is a nanosecond later, so that InfluxDB keeps both.
  influxRepeat_ = ms == influxLastMs_ ? influxRepeat_ + 1 : 0;
  influxLastMs_ = ms;
  return putNumber(out, end, static_cast<long>(ms) * 1000000 + influxRepeat_);
}

char* SamplePublisher::putJsonSample(char* out, char* end, const Sample& sample, std::int64_t ms) {
  out = putText(out, end, R"({"zeit":")");
  out = putInstant(out, end, sample.instant);
  out = putText(out, end, R"(","ts":)");
  out = putNumber(out, end, static_cast<long>(ms));
  out = putText(out, end, R"(,"dg":)");
  out = putNumber(out, end, sample.pass);
  out = putText(out, end, R"(,"nr":)");
  out = putNumber(out, end, sample.number);
  out = putText(out, end, settingsPart());
  for (int n = 1; n <= sample.channelCount; ++n) {
    if (n > 1) out = putChar(out, end, ',');
    out = putChannelValue(out, end, sample.values[static_cast<std::size_t>(n)]);
  }
  return putText(out, end, "]}");
}

void SamplePublisher::publishSettings() {
  if (!client_) return;
  char* out = message_.data();
  char* const end = message_.data() + message_.size();
  out = putText(out, end, R"("kanaele":)");
  out = putNumber(out, end, settings.channelCount);
  out = putText(out, end, R"(,"einheit_x":)");
  out = putJsonText(out, end, settings.xUnit.view());
  out = putText(out, end, R"(,"skala_x":)");
  out = putSetting(out, end, settings.xScale);
  out = putText(out, end, R"(,"einheit_y":)");
  out = putJsonText(out, end, settings.yLabel.view());
  out = putText(out, end, R"(,"skala_y":)");
  out = putSetting(out, end, settings.yScale);
  out = putText(out, end, R"(,"warn_min":)");
  out = putSetting(out, end, settings.warnMin);
  out = putText(out, end, R"(,"warn_max":)");
  out = putSetting(out, end, settings.warnMax);
  out = putText(out, end, R"(,"objekt":)");
  out = putJsonText(out, end, settings.objectName.view());
  out = putText(out, end, R"(,"einheit":)");
  out = putJsonText(out, end, settings.channelUnit.view());
  client_->setStatus(
      std::string_view(message_.data(), static_cast<std::size_t>(out - message_.data())));
  if (discovery_) publishDiscovery();
}

// One retained config per channel on homeassistant/sensor/orvenka_TOPIC/kanalN/config, read by
// Home Assistant's MQTT discovery; a channel that is not measured has its config cleared.
void SamplePublisher::publishDiscovery() {
  const std::string node = "orvenka_" + discoveryId(topic_);
  const int count = sampleChannelCount();
  for (int n = 1; n <= 8; ++n) {
    const std::string channel = "kanal" + std::to_string(n);
    std::string config;
    if (n <= count) {
      config = R"({"name":"Kanal )" + std::to_string(n) + R"(","unique_id":")" + node + "_" +
               channel + R"(","object_id":")" + node + "_" + channel + R"(","state_topic":)";
      appendJsonUtf8(config, topic_ + "/samples");
      config += R"(,"value_template":")";
      if (format_ == hosts::PublishFormat::Influx) {
        config += "{{ value | regex_findall_index('[ ,]" + channel + "=([^, ]+)') | float }}";
      } else {
        config += "{{ value_json.werte[" + std::to_string(n - 1) + "] }}";
      }
      config += R"(","unit_of_measurement":)";
      const std::string_view unit = discoveryUnit(settings.yLabel.view());
      appendJsonText(config, unit);
      // The values are volts: Home Assistant's class for them takes the unit V only.
      if (unit == "V") config += R"(,"device_class":"voltage")";
      config += R"(,"state_class":"measurement","availability_topic":)";
      appendJsonUtf8(config, topic_ + "/availability");
      config += R"(,"device":{"identifiers":[")" + node + R"("],"name":)";
      appendJsonText(config, settings.objectName.view().empty() ? std::string_view("Orvenka")
                                                                : settings.objectName.view());
      config += R"(,"manufacturer":"Orvenka","model":"Orvenka für Linux"}})";
    }
    std::string& given = discoveryGiven_[static_cast<std::size_t>(n - 1)];
    // Unchanged configs are not sent again; at start every channel's is (clearing those a run
    // with more channels left).
    if (discoveryStarted_ && config == given) continue;
    given = config;
    client_->setRetained("homeassistant/sensor/" + node + "/" + channel + "/config", config);
  }
  discoveryStarted_ = true;
}

void SamplePublisher::publishAlarmsOf(AlarmDetector& alarms) {
  if (!client_) return;
  alarms_ = &alarms;
  alarms.addObserver(&observeAlarm, this);
}

void SamplePublisher::publishAlarm(const Alarm& alarm) {
  if (!client_ || alarm.event == AlarmEvent::Repeat) return;  // reminders are for notifications
  char* const end = message_.data() + message_.size();
  char* const out = putAlarmJson(message_.data(), end, alarm, sampleMilliseconds(alarm.instant));
  client_->post(hosts::MessageTopic::Alarms,
                std::string_view(message_.data(), static_cast<std::size_t>(out - message_.data())));
}

hosts::PublishReport SamplePublisher::finish() {
  if (!client_) return {};
  if (alarms_) alarms_->removeObserver(this);
  alarms_ = nullptr;
  clearSampleSink(SinkSlot::Publisher, this);
  removeStartObserver(this);
  removeOptionsObserver(this);
  const hosts::PublishReport report = client_->finish();
  client_.reset();
  return report;
}

bool startPublishing(SamplePublisher& publisher, const PublishOptions& options) {
  const std::string shown = "--publish " + hosts::printableUrl(options.url);
  hosts::PublishSettings settings;
  std::string error;
  if (!hosts::parseBrokerUrl(options.url, settings.url, error)) {
    reportError(shown + ": " + error);
    return false;
  }
  // A CA for a connection without TLS would be ignored: the broker would go unchecked.
  if (!options.ca.empty() && !settings.url.tls) {
    reportError(shown + ": --publish-ca gilt nur mit mqtts:// (TLS)");
    return false;
  }
  if (!options.ca.empty()) {
    // libmosquitto would only say "invalid arguments" for a CA file it cannot read, and a file
    // that is no certificate would read as the broker's certificate refused.
    std::string text;
    const int fd = openForReading(options.ca.c_str());
    int code = fd < 0 ? errno : 0;
    if (fd >= 0) {
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) code = errno;
        if (n <= 0 || text.size() > (1u << 20)) break;
        text.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(fd);
    }
    if (code != 0) {
      reportError(shown + ": --publish-ca " + options.ca +
                  " lässt sich nicht lesen: " + platform::errnoText(code));
      return false;
    }
    if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
      reportError(shown + ": --publish-ca " + options.ca +
                  " ist kein Zertifikat (PEM mit -----BEGIN CERTIFICATE----- erwartet)");
      return false;
    }
  }
  if (options.format == hosts::PublishFormat::Influx) {
    // Bytes of the line, with the backslashes the tag needs: the line has room for so many.
    std::size_t escaped = 0;
    const std::string_view topic = settings.url.topic;
    for (std::size_t i = 0; i < topic.size(); ++i) {
      const char c = topic[i];
      escaped += influxSpecial(c) || (c == '\\' && influxBackslashEscaped(topic, i)) ? 2 : 1;
    }
    if (escaped > kInfluxTopicMax) {
      reportError(shown + ": das Topic ist für --publish-format influx zu lang (höchstens " +
                  std::to_string(kInfluxTopicMax) + " Bytes)");
      return false;
    }
  }
  if (!hosts::publishingAvailable(error)) {
    reportError("--publish: " + error);
    return false;
  }
  if (const char* password = std::getenv("ORVENKA_MQTT_PASSWORD")) settings.password = password;
  // A broker that goes away in the middle of a TLS write would end the program with SIGPIPE
  // (OpenSSL writes with write(2)); ignored, the write fails and the client reconnects.
  std::signal(SIGPIPE, SIG_IGN);
  settings.caFile = options.ca;
  settings.queueCapacity = options.queue;
  settings.retry = options.retry;
  settings.waitForRoom = options.waitForRoom;
  publisher.setName("--publish " + hosts::printableUrl(settings.url));
  publisher.setForm(options.format, settings.url.topic, options.discovery);
  std::string warning;
  if (!publisher.start(hosts::makeMqttPublisher(std::move(settings)), error, warning)) {
    reportError(publisher.name() + ": " + error);
    return false;
  }
  if (!warning.empty()) reportError(publisher.name() + ": " + warning);
  return true;
}

void finishPublishing(SamplePublisher& publisher) {
  if (!publisher.isRunning()) return;
  const auto longest = publisher.longestHandOver();
  const hosts::PublishReport report = publisher.finish();
  if (report.refused > 0) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(report.refusalReason));
    reportError(publisher.name() + ": der Broker hat " + std::to_string(report.refused) +
                " Nachrichten abgelehnt (Code " + code + ": " + refusalText(report.refusalReason) +
                ")");
  }
  // The program's thread hands a message over in microseconds; a hand-over that took this long
  // held up the sampling.
  if (longest > kSlowHandOver) {
    const long ms =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count());
    reportError(publisher.name() + ": eine Übergabe an den MQTT-Client hat " + std::to_string(ms) +
                " ms gedauert (die Messung kann sich verspätet haben)");
  }
  std::string line = publisher.name() + ": " + std::to_string(report.delivered) +
                     " Nachrichten zugestellt, " + std::to_string(report.dropped) + " verworfen";
  if (report.refused > 0) line += ", " + std::to_string(report.refused) + " abgelehnt";
  if (report.undelivered > 0)
    line += ", " + std::to_string(report.undelivered) + " beim Ende nicht zugestellt";
  reportError(line);
}

}  // namespace app
