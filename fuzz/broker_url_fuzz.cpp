// Fuzz target: the broker's URL of --publish (mqtt[s]://[USER@]HOST[:PORT]/TOPIC).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "hosts/publish/broker_url.h"

using fuzz_support::require;

namespace {

bool printable(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Whatever is given, what is shown of it stays on one line.
  require(printable(hosts::printableUrl(text)), "a shown URL has no control characters");
  hosts::BrokerUrl url;
  std::string error;
  if (!hosts::parseBrokerUrl(text, url, error)) {
    require(!error.empty() && printable(error), "a refused URL says why, printably");
    return 0;
  }
  require(url.port != 0, "a port is 1 to 65535");
  require(!url.host.empty() && printable(url.host), "a host is named without control characters");
  require(!url.topic.empty() && url.topic.find_first_of("+#") == std::string::npos &&
              printable(url.topic),
          "a topic is plain");
  require(url.user.find(':') == std::string::npos, "no password comes from the URL");
  // The URL as the messages name it reads back to the same parts.
  hosts::BrokerUrl again;
  require(hosts::parseBrokerUrl(hosts::printableUrl(url), again, error), "a shown URL reads back");
  require(again.tls == url.tls && again.user == url.user && again.host == url.host &&
              again.port == url.port && again.topic == url.topic,
          "a shown URL reads back to the same parts");
  return 0;
}
