// The broker of --publish: mqtt://[USER@]HOST[:PORT]/TOPIC or mqtts:// for TLS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hosts {

struct BrokerUrl {
  bool tls = false;        // mqtts://
  std::string user;        // empty: no user name (and no password)
  std::string host;        // a name or an address; an IPv6 address without its brackets
  std::uint16_t port = 0;  // 1883 for mqtt://, 8883 for mqtts:// unless given
  std::string topic;       // the messages go to TOPIC/samples, TOPIC/status, TOPIC/alarms
};

inline constexpr std::uint16_t kMqttPort = 1883;
inline constexpr std::uint16_t kMqttsPort = 8883;

// Reads `text`. Returns false with `error` saying what is wrong (without the URL itself). A
// password in the URL (USER:PASSWORD@) is refused: it belongs in ORVENKA_MQTT_PASSWORD, where
// the process list does not show it.
bool parseBrokerUrl(std::string_view text, BrokerUrl& url, std::string& error);

// `text` as it may be shown: a password in it left out (USER:***@) and control characters
// written as \xNN, so that a message about it stays on one line and tells nothing secret.
std::string printableUrl(std::string_view text);

// The URL of `url` for messages: mqtt://USER@HOST:PORT/TOPIC, control characters escaped.
std::string printableUrl(const BrokerUrl& url);

}  // namespace hosts
