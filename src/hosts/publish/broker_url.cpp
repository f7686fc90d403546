// Reading and showing the broker's URL.
#include "hosts/publish/broker_url.h"

#include <charconv>

namespace hosts {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The cast matters where char is signed: without it the bytes of multi-byte characters would be
// negative and count as control characters.
bool hasControlCharacter(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// Whether `text` is well-formed UTF-8 (MQTT topics must be).
bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // The lead byte gives the number of continuation bytes and the top bits of the code point. For
    // E2 82 AC, c goes 0x02, 0x82, 0x20AC.
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) {
      extra = 1;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the last continuation byte; a sequence cut off by the end of the
    // text is refused before anything past it is read.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

// A line feed comes out as the four characters \x0a; bytes from 0x80 up pass unchanged, so umlauts
// stay readable.
void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += c;
    }
  }
}

}  // namespace

// The fields are filled as the parts pass their checks, so after a false return `url` may hold
// some of them and must not be used.
bool parseBrokerUrl(std::string_view text, BrokerUrl& url, std::string& error) {
  url = BrokerUrl{};
  std::string_view rest;
  if (startsWithNoCase(text, "mqtt://")) {
    rest = text.substr(7);
  } else if (startsWithNoCase(text, "mqtts://")) {
    url.tls = true;
    rest = text.substr(8);
  } else {
    error = "die URL beginnt nicht mit mqtt:// oder mqtts://";
    return false;
  }
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash + 1 == rest.size()) {
    error = "kein Topic nach dem Rechner (mqtt://RECHNER/TOPIC)";
    return false;
  }
  std::string_view authority = rest.substr(0, slash);
  const std::string_view topic = rest.substr(slash + 1);
  // The topic is already cut off, so an @ in it does no harm here. The last @ counts: a@b@host
  // gives the user a@b.
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    if (user.find(':') != std::string_view::npos) {
      error = "ein Passwort gehört nicht in die URL, sondern in ORVENKA_MQTT_PASSWORD";
      return false;
    }
    // An empty user means "no user name" in BrokerUrl, so @host would otherwise pass as a login
    // without a name.
    if (user.empty()) {
      error = "leerer Benutzername vor @";
      return false;
    }
    if (hasControlCharacter(user) || !isUtf8(user)) {
      error = "ungültige Zeichen im Benutzernamen";
      return false;
    }
    url.user = std::string(user);
    authority = authority.substr(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // The brackets keep the address's own colons apart from the one before the port: [::1]:1884
  // gives the host ::1 and the port 1884.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      error = "IPv6-Adresse ohne ]";
      return false;
    }
    host = authority.substr(1, close - 1);
    // An IPv6 address: hexadecimal digits and colons (an IPv4 tail's dots), then perhaps a
    // zone after % (an interface's name or number, as getaddrinfo takes it: fe80::1%eth0).
    const std::size_t percent = host.find('%');
    const std::string_view address = host.substr(0, percent);
    // Without a % the "-" merely satisfies the zone checks below and is stored nowhere; an empty
    // zone therefore means a % with nothing after it. The host keeps its zone.
    const std::string_view zone =
        percent == std::string_view::npos ? "-" : host.substr(percent + 1);
    if (address.find(':') == std::string_view::npos ||
        address.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos ||
        zone.empty() ||
        zone.find_first_not_of(
            "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ._~-") !=
            std::string_view::npos) {
      error = "ungültige IPv6-Adresse in [ ]";
      return false;
    }
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        error = "Zeichen nach der IPv6-Adresse";
        return false;
      }
      port = after.substr(1);
      // Refused here because an empty `port` further down means that none was given and the
      // default applies.
      if (port.empty()) {
        error = "leere Portnummer";
        return false;
      }
    }
  } else {
    // An IPv6 address without brackets is split at its first colon: fe80::1 leaves ":1" as the
    // port, which the number check refuses.
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) {
        error = "leere Portnummer";
        return false;
      }
    }
  }
  if (host.empty()) {
    error = "kein Rechnername";
    return false;
  }
  for (const char c : host) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '[' || c == ']') {
      error = "ungültige Zeichen im Rechnernamen";
      return false;
    }
  }
  url.host = std::string(host);
  url.port = url.tls ? kMqttsPort : kMqttPort;
  if (!port.empty()) {
    unsigned value = 0;
    // from_chars takes no sign or leading space and stops at the first character that is no digit,
    // so `end` must be checked to refuse 1883x. The wider type shows 65536 as too large instead of
    // wrapping it to 0.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535) {
      error = "ungültige Portnummer (1 bis 65535)";
      return false;
    }
    url.port = static_cast<std::uint16_t>(value);
  }
  // + and # are MQTT's wildcards for subscriptions; a message cannot be published to a topic
  // containing them.
  if (topic.find_first_of("+#") != std::string_view::npos) {
    error = "das Topic darf weder + noch # enthalten";
    return false;
  }
  if (hasControlCharacter(topic) || !isUtf8(topic)) {
    error = "ungültige Zeichen im Topic (UTF-8 ohne Steuerzeichen)";
    return false;
  }
  // The broker takes topics of at most 65535 bytes, with "/samples" after it.
  if (topic.size() > 65535 - 8) {
    error = "das Topic ist zu lang";
    return false;
  }
  url.topic = std::string(topic);
  return true;
}

// This searches the raw text itself because it must also mask URLs that parseBrokerUrl refuses.
std::string printableUrl(std::string_view text) {
  std::string shown;
  // A password stands between the first ':' of the user part and the last '@' before the host.
  // It may hold '/' and '@' itself, so the user part ends at the last '@' that a '/' (the
  // topic's) follows, or else at the last '@' of all: in doubt, too much is hidden.
  const std::size_t scheme = text.find("://");
  const std::size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  std::size_t at = std::string_view::npos;
  const std::size_t lastAt = text.rfind('@');
  for (std::size_t pos = lastAt; pos != std::string_view::npos && pos >= authorityStart;
       pos = pos == 0 ? std::string_view::npos : text.rfind('@', pos - 1)) {
    if (text.find('/', pos) != std::string_view::npos) {
      at = pos;
      break;
    }
  }
  if (at == std::string_view::npos && lastAt != std::string_view::npos && lastAt >= authorityStart)
    at = lastAt;
  // The user name holds no '/': a ':' after one is the topic's.
  const std::size_t colon =
      at == std::string_view::npos ? std::string_view::npos : text.find(':', authorityStart);
  const std::size_t slash = text.find('/', authorityStart);
  if (colon != std::string_view::npos && colon < at && colon < slash) {
    appendEscaped(shown, text.substr(0, colon));
    shown += ":***";
    appendEscaped(shown, text.substr(at));
  } else {
    appendEscaped(shown, text);
  }
  return shown;
}

std::string printableUrl(const BrokerUrl& url) {
  std::string text = url.tls ? "mqtts://" : "mqtt://";
  if (!url.user.empty()) text += url.user + "@";
  // A colon in the host marks an IPv6 address, since parseBrokerUrl cuts an unbracketed host at
  // its first colon. The brackets it removed are put back so that the port stays distinct.
  text += url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  text += ":" + std::to_string(url.port) + "/" + url.topic;
  // A parsed URL has no password (it is refused): only the escapes, no masking.
  std::string shown;
  appendEscaped(shown, text);
  return shown;
}

}  // namespace hosts
