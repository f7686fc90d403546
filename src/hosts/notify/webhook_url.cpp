// The URL of --alarm-webhook and whether it is an ntfy topic.
#include "hosts/notify/webhook.h"

namespace hosts {

bool parseWebhookUrl(std::string_view text, WebhookSettings& settings, std::string& error) {
  settings = {};
  if (text.substr(0, 5) == "ntfy:") {
    settings.ntfy = true;
    text.remove_prefix(5);
  }
  std::string_view rest;
  if (text.substr(0, 7) == "http://") {
    rest = text.substr(7);
  } else if (text.substr(0, 8) == "https://") {
    rest = text.substr(8);
  } else {
    error = "http:// oder https:// erwartet";
    return false;
  }
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos)
    host.remove_prefix(at + 1);
  if (host.empty() || host.front() == ':') {
    error = "kein Rechner in der URL";
    return false;
  }
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
      error = "Leer- oder Steuerzeichen in der URL";
      return false;
    }
  }
  const std::string_view name = host.substr(0, host.find(':'));
  if (name == "ntfy.sh" || name.substr(0, 5) == "ntfy.") settings.ntfy = true;
  settings.url = std::string(text);
  return true;
}

}  // namespace hosts
