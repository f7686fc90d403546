// The sample publisher: forms each sample's JSON message and the status from the system's
// records and hands them to the MQTT client.
#include "app/sample_publisher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/alarm.h"
#include "app/command_line.h"
#include "app/observers.h"
#include "app/report_error.h"
#include "app/sample_text.h"
#include "core/main_loop.h"
#include "platform/cp437.h"
#include "platform/errno_text.h"
#include "records/run_state.h"
#include "records/settings.h"

namespace app {

namespace {

void observeSample(void* publisher) {
  static_cast<SamplePublisher*>(publisher)->publishSample();
}

void observeSettings(void* publisher) {
  static_cast<SamplePublisher*>(publisher)->publishSettings();
}

void observeAlarm(void* publisher, const Alarm& alarm) {
  static_cast<SamplePublisher*>(publisher)->publishAlarm(alarm);
}

// A CP437 text as a JSON string in UTF-8. CP437's codes below 0x20 are glyphs (☺, ♪ …), so
// only the quote and the backslash need an escape; control characters get one all the same.
char* putJsonText(char* out, char* end, std::string_view cp437) {
  static constexpr char kHex[] = "0123456789abcdef";
  out = putChar(out, end, '"');
  for (const char c : cp437) {
    const char32_t u = platform::cp437ToUnicode(static_cast<unsigned char>(c));
    if (u == '"' || u == '\\') {
      out = putChar(out, end, '\\');
      out = putChar(out, end, static_cast<char>(u));
    } else if (u < 0x20) {
      out = putText(out, end, "\\u00");
      out = putChar(out, end, kHex[u >> 4]);
      out = putChar(out, end, kHex[u & 0x0F]);
    } else {
      char utf8[4];
      const std::size_t n = platform::encodeUtf8(u, utf8);
      if (static_cast<std::size_t>(end - out) < n) return out;
      out = putText(out, end, std::string_view(utf8, n));
    }
  }
  return putChar(out, end, '"');
}

// A setting's number in its shortest exact form ("1.45", "10").
char* putSetting(char* out, char* end, double value) {
  const auto [last, ec] = std::to_chars(out, end, value);
  return ec == std::errc{} ? last : out;
}

}  // namespace

SamplePublisher::~SamplePublisher() {
  if (client_) finish();
}

bool SamplePublisher::start(std::unique_ptr<hosts::Publisher> client, std::string& error,
                            std::string& warning) {
  client_ = std::move(client);
  if (!client_->start(error, warning)) {
    client_.reset();
    return false;
  }
  // After the recorder, when there is one: the line is handed to its writer before its message
  // leaves.
  addSampleObserver(&observeSample, this);
  // The status tells the settings once the system has its start settings, and again after
  // every change in the options form.
  addStartObserver(&observeSettings, this);
  addOptionsObserver(&observeSettings, this);
  return true;
}

void SamplePublisher::publishSample() {
  if (!client_ || RunState.empty()) return;
  char* out = message_.data();
  char* const end = message_.data() + message_.size();
  out = putText(out, end, R"({"zeit":")");
  out = putSampleTime(out, end);
  out = putText(out, end, R"(","dg":)");
  out = putNumber(out, end, passNo);
  out = putText(out, end, R"(,"nr":)");
  out = putNumber(out, end, shownSampleNumber());
  out = putText(out, end, R"(,"objekt":)");
  out = putJsonText(out, end, settings.objectName.view());
  out = putText(out, end, R"(,"einheit":)");
  out = putJsonText(out, end, settings.channelUnit.view());
  out = putText(out, end, R"(,"werte":[)");
  const int count = sampleChannelCount();
  for (int n = 1; n <= count; ++n) {
    if (n > 1) out = putChar(out, end, ',');
    out = putChannelValue(out, end, channelTable[n].value);
  }
  out = putText(out, end, "]}");
  client_->post(hosts::MessageTopic::Samples,
                std::string_view(message_.data(), static_cast<std::size_t>(out - message_.data())));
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
}

void SamplePublisher::publishAlarmsOf(AlarmDetector& alarms) {
  if (!client_) return;
  alarms_ = &alarms;
  alarms.addObserver(&observeAlarm, this);
}

void SamplePublisher::publishAlarm(const Alarm& alarm) {
  if (!client_) return;
  char* out = message_.data();
  char* const end = message_.data() + message_.size();
  out = putText(out, end, R"({"zeit":")");
  out = putText(out, end, alarm.time);
  out = putText(out, end, R"(","kanal":)");
  out = putNumber(out, end, alarm.channel);
  out = putText(out, end, R"(,"wert":)");
  out = putChannelValue(out, end, alarm.value);
  out = putText(out, end,
                alarm.limit == AlarmLimit::Min ? R"(,"grenze":"min")" : R"(,"grenze":"max")");
  out = putText(out, end, R"(,"warnwert":)");
  out = putSetting(out, end, alarm.limit == AlarmLimit::Min ? settings.warnMin : settings.warnMax);
  out = putText(out, end, R"(,"objekt":)");
  out = putJsonText(out, end, settings.objectName.view());
  out = putChar(out, end, '}');
  client_->post(hosts::MessageTopic::Alarms,
                std::string_view(message_.data(), static_cast<std::size_t>(out - message_.data())));
}

hosts::PublishReport SamplePublisher::finish() {
  if (!client_) return {};
  if (alarms_) alarms_->removeObserver(this);
  alarms_ = nullptr;
  removeSampleObserver(this);
  removeStartObserver(this);
  removeOptionsObserver(this);
  const hosts::PublishReport report = client_->finish();
  client_.reset();
  return report;
}

bool startPublishing(SamplePublisher& publisher, const CommandLine& cl) {
  const std::string shown = "--publish " + hosts::printableUrl(cl.publish);
  hosts::PublishSettings settings;
  std::string error;
  if (!hosts::parseBrokerUrl(cl.publish, settings.url, error)) {
    reportError(shown + ": " + error);
    return false;
  }
  // A CA for a connection without TLS would be ignored: the broker would go unchecked.
  if (!cl.publishCa.empty() && !settings.url.tls) {
    reportError(shown + ": --publish-ca gilt nur mit mqtts:// (TLS)");
    return false;
  }
  if (!cl.publishCa.empty()) {
    // libmosquitto would only say "invalid arguments" for a CA file it cannot read.
    const int fd = ::open(cl.publishCa.c_str(), O_RDONLY | O_CLOEXEC);
    char byte = 0;
    const int code = fd < 0 ? errno : (::read(fd, &byte, 1) < 0 ? errno : 0);
    if (fd >= 0) ::close(fd);
    if (code != 0) {
      reportError(shown + ": --publish-ca " + cl.publishCa +
                  " lässt sich nicht lesen: " + platform::errnoText(code));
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
  settings.caFile = cl.publishCa;
  settings.queueCapacity = cl.publishQueue;
  settings.retry = cl.publishRetry;
  publisher.setName("--publish " + hosts::printableUrl(settings.url));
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
  const hosts::PublishReport report = publisher.finish();
  std::string line = publisher.name() + ": " + std::to_string(report.delivered) +
                     " Nachrichten zugestellt, " + std::to_string(report.dropped) + " verworfen";
  if (report.undelivered > 0)
    line += ", " + std::to_string(report.undelivered) + " beim Ende nicht zugestellt";
  reportError(line);
}

}  // namespace app
