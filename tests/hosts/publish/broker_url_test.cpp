// The broker's URL: the parts of good ones, a clear reason for bad ones, and never a password
// or a control character in what is shown.
#include "hosts/publish/broker_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Good {
  const char* text;
  bool tls;
  const char* user;
  const char* host;
  unsigned port;
  const char* topic;
};

TEST(BrokerUrl, ReadsEveryPart) {
  const Good cases[] = {
      {"mqtt://broker/lab/pc1", false, "", "broker", 1883, "lab/pc1"},
      {"mqtts://broker.example/lab", true, "", "broker.example", 8883, "lab"},
      {"MQTT://logger@10.1.2.3:1884/a/b/c", false, "logger", "10.1.2.3", 1884, "a/b/c"},
      {"mqtts://user@name@h:8884/t", true, "user@name", "h", 8884, "t"},
      {"mqtt://[::1]:1999/messung", false, "", "::1", 1999, "messung"},
      {"mqtt://[fe80::1]/größe", false, "", "fe80::1", 1883, "größe"},
      {"mqtt://[fe80::1%eth0]:1884/t", false, "", "fe80::1%eth0", 1884, "t"},
      {"mqtt://[fe80::1%2]/t", false, "", "fe80::1%2", 1883, "t"},
  };
  for (const Good& c : cases) {
    hosts::BrokerUrl url;
    std::string error;
    ASSERT_TRUE(hosts::parseBrokerUrl(c.text, url, error)) << c.text << ": " << error;
    EXPECT_EQ(url.tls, c.tls) << c.text;
    EXPECT_EQ(url.user, c.user) << c.text;
    EXPECT_EQ(url.host, c.host) << c.text;
    EXPECT_EQ(url.port, c.port) << c.text;
    EXPECT_EQ(url.topic, c.topic) << c.text;
  }
}

TEST(BrokerUrl, RefusesBadOnesWithTheirReason) {
  const std::pair<std::string, const char*> cases[] = {
      {"http://broker/t", "mqtt://"},
      {"broker/t", "mqtt://"},
      {"mqtt://broker", "kein Topic"},
      {"mqtt://broker/", "kein Topic"},
      {"mqtt:///t", "kein Rechnername"},
      {"mqtt://user@/t", "kein Rechnername"},
      {"mqtt://@broker/t", "leerer Benutzername"},
      {"mqtt://user:secret@broker/t", "ORVENKA_MQTT_PASSWORD"},
      {"mqtt://broker:/t", "leere Portnummer"},
      {"mqtt://broker:0/t", "Portnummer"},
      {"mqtt://broker:65536/t", "Portnummer"},
      {"mqtt://broker:18x3/t", "Portnummer"},
      {"mqtt://[::1/t", "]"},
      {"mqtt://[::1]x/t", "IPv6"},
      {"mqtt://[[]/]/", "IPv6"},
      {"mqtt://[broker]/t", "IPv6"},
      {"mqtt://[fe80::1%]/t", "IPv6"},
      {"mqtt://[fe80::1%e th]/t", "IPv6"},
      {"mqtt://[fe80::1%e%1]/t", "IPv6"},
      {"mqtt://[%eth0]/t", "IPv6"},
      {"mqtt://bro]ker/t", "Rechnernamen"},
      {"mqtt://bro ker/t", "Rechnernamen"},
      {"mqtt://broker/lab/+", "+ noch #"},
      {"mqtt://broker/lab/#", "+ noch #"},
      {"mqtt://broker/la\x01"
       "b",
       "Steuerzeichen"},
      {"mqtt://broker/la\xff"
       "b",
       "UTF-8"},
      {"mqtt://broker/la\xc3", "UTF-8"},
  };
  for (const auto& [text, reason] : cases) {
    hosts::BrokerUrl url;
    std::string error;
    EXPECT_FALSE(hosts::parseBrokerUrl(text, url, error)) << text;
    EXPECT_NE(error.find(reason), std::string::npos) << text << ": " << error;
  }
}

TEST(BrokerUrl, ShownWithoutPasswordAndWithControlCharactersEscaped) {
  EXPECT_EQ(hosts::printableUrl(std::string_view("mqtt://lab:geheim@broker:1883/t")),
            "mqtt://lab:***@broker:1883/t");
  EXPECT_EQ(hosts::printableUrl(std::string_view("mqtt://broker/a\x01\x1b[2Jb\n")),
            "mqtt://broker/a\\x01\\x1b[2Jb\\x0a");
  EXPECT_EQ(hosts::printableUrl(std::string_view("mqtt://broker/a:b@c")), "mqtt://broker/a:b@c");
  // A password may hold '/' and '@': everything up to the last '@' before the host is hidden.
  const std::pair<std::string_view, std::string_view> passwords[] = {
      {"mqtt://labor:ge/heim@broker/t", "mqtt://labor:***@broker/t"},
      {"mqtt://labor:a@b/c@broker:1883/t/x", "mqtt://labor:***@broker:1883/t/x"},
      {"mqtts://labor:ge/heim@broker", "mqtts://labor:***@broker"},
      {"mqtt://labor:geheim@broker", "mqtt://labor:***@broker"},
  };
  for (const auto& [text, shown] : passwords)
    EXPECT_EQ(hosts::printableUrl(text), shown) << text;
  hosts::BrokerUrl url;
  std::string error;
  ASSERT_TRUE(hosts::parseBrokerUrl("mqtts://lab@[::1]/messung", url, error)) << error;
  EXPECT_EQ(hosts::printableUrl(url), "mqtts://lab@[::1]:8883/messung");
}

}  // namespace
