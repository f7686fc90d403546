// The simulated converter's input signals: parsing --sim and computing a voltage at a time.
#include "hosts/ports/sim_signals.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "hosts/common/duration.h"

namespace hosts {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int64_t kHourMs = 3600000;
constexpr std::uint64_t kNoiseSeed = 0x4F7276656E6B61ULL;

Signal sine(double mean, double amplitude, std::int64_t periodMs) {
  return {SignalKind::Sine, mean, amplitude, periodMs};
}
Signal ramp(double from, double to, std::int64_t durationMs) {
  return {SignalKind::Ramp, from, to, durationMs};
}
Signal noise(double mean, double sd) {
  return {SignalKind::Noise, mean, sd, 0};
}
Signal battery(std::int64_t durationMs) {
  return {SignalKind::Battery, 0, 0, durationMs};
}

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t p = text.find(at);
    parts.push_back(text.substr(0, p));
    if (p == std::string_view::npos) return parts;
    text = text.substr(p + 1);
  }
}

std::optional<double> volts(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::string quoted(std::string_view s) {
  std::string q(1, '\'');
  q.append(s);
  q.push_back('\'');
  return q;
}

// Parses one SIGNAL, the part of `item` after "CH="; `error` names the bad part.
bool parseSignal(std::string_view text, std::string_view item, Signal& out, std::string& error) {
  const std::vector<std::string_view> f = split(text, ':');
  const std::string_view name = f[0];
  const auto arity = [&](std::size_t n, const char* form) {
    if (f.size() == n + 1) return true;
    error = quoted(item) + ": " + std::string(name) + " erwartet " + form;
    return false;
  };
  const auto number = [&](std::size_t i, const char* what, double& v) {
    const auto r = volts(f[i]);
    if (!r) {
      error = quoted(f[i]) + " ist keine Zahl (" + what + ") in " + quoted(item);
      return false;
    }
    v = *r;
    return true;
  };
  const auto span = [&](std::size_t i, const char* what, bool zeroAllowed, std::int64_t& ms) {
    const auto r = parseDuration(f[i]);
    if (!r || (!zeroAllowed && *r == 0)) {
      error = quoted(f[i]) + " ist keine gültige Dauer (" + what +
              ", etwa 250ms, 1.5s, 90s, 5m, 10h) in " + quoted(item);
      return false;
    }
    ms = *r;
    return true;
  };
  if (name == "const") {
    if (!arity(1, "const:V")) return false;
    out.kind = SignalKind::Constant;
    return number(1, "Spannung", out.a);
  }
  if (name == "sine") {
    if (!arity(3, "sine:MITTEL:AMPLITUDE:PERIODE")) return false;
    out.kind = SignalKind::Sine;
    return number(1, "Mittelwert", out.a) && number(2, "Amplitude", out.b) &&
           span(3, "Periode", false, out.spanMs);
  }
  if (name == "ramp") {
    if (!arity(3, "ramp:VON:BIS:DAUER")) return false;
    out.kind = SignalKind::Ramp;
    return number(1, "Anfangswert", out.a) && number(2, "Endwert", out.b) &&
           span(3, "Dauer", true, out.spanMs);
  }
  if (name == "noise") {
    if (!arity(2, "noise:MITTEL:STREUUNG")) return false;
    out.kind = SignalKind::Noise;
    if (!number(1, "Mittelwert", out.a) || !number(2, "Streuung", out.b)) return false;
    if (out.b < 0) {
      error = "Streuung " + quoted(f[2]) + " ist negativ in " + quoted(item);
      return false;
    }
    return true;
  }
  if (name == "battery") {
    if (f.size() > 2) return arity(1, "battery[:DAUER]");
    out.kind = SignalKind::Battery;
    out.spanMs = 10 * kHourMs;
    return f.size() == 1 || span(1, "Entladedauer", false, out.spanMs);
  }
  error = "unbekanntes Signal " + quoted(name) + " (const, sine, ramp, noise, battery)";
  return false;
}

// splitmix64: a well-mixed hash, so noise is a pure function of channel and millisecond.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

double unitInterval(std::uint64_t bits) {  // (0, 1]
  return (static_cast<double>(bits >> 11) + 1.0) / 9007199254740992.0;
}

// A rechargeable cell under load: from about 1.42 V quickly down to a plateau that sinks from
// 1.29 V to 1.24 V, then a knee that reaches 0.94 V at the end; it holds there.
double batteryVolts(double x) {
  if (x > 1) x = 1;
  return 1.24 + 0.05 * (1 - x) + 0.13 * std::exp(-x / 0.03) - 0.30 * std::exp((x - 1) / 0.04);
}

}  // namespace

SignalSet defaultSignals() {
  // Periods that divide a second or a minute are avoided: sampled at that pace they would
  // stand still.
  return {
      battery(10 * kHourMs),         // 1: the cell of the default object over the default 10 h
      sine(1.6, 0.25, 2 * kHourMs),  // 2: slow
      sine(0.5, 0.2, 10 * 60000),    // 3: a few waves an hour
      ramp(0.2, 1.8, 10 * kHourMs),  // 4: across the Y range in 10 h
      noise(1.75, 0.03),             // 5: moves at every pace
      sine(1.2, 0.4, 37000),         // 6: fast in unit "m", aliased in "h"
      sine(0.3, 0.15, 2300),         // 7: seen as a wave in unit "s"
      noise(0.9, 0.05),              // 8
  };
}

bool parseSimSignals(std::string_view text, SignalSet& signals, std::string& error) {
  SignalSet result = signals;
  for (std::string_view item : split(text, ',')) {
    if (item.empty()) {
      error = "--sim: leerer Eintrag in " + quoted(text);
      return false;
    }
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      error = "--sim: " + quoted(item) + " ist nicht KANAL=SIGNAL";
      return false;
    }
    const std::string_view channel = item.substr(0, eq);
    if (channel.size() != 1 || channel[0] < '1' || channel[0] > '8') {
      error = "--sim: Kanal " + quoted(channel) + " gibt es nicht (1 bis 8) in " + quoted(item);
      return false;
    }
    Signal s;
    std::string why;
    if (!parseSignal(item.substr(eq + 1), item, s, why)) {
      error = "--sim: " + why;
      return false;
    }
    result[static_cast<std::size_t>(channel[0] - '1')] = s;
  }
  signals = result;
  return true;
}

double signalVolts(const Signal& s, int channel, std::int64_t ms) {
  const double t = static_cast<double>(ms);
  switch (s.kind) {
    case SignalKind::Constant:
      return s.a;
    case SignalKind::Sine:
      return s.a + s.b * std::sin(2 * kPi * t / static_cast<double>(s.spanMs));
    case SignalKind::Ramp:
      if (ms >= s.spanMs) return s.b;
      return s.a + (s.b - s.a) * t / static_cast<double>(s.spanMs);
    case SignalKind::Noise: {
      // Box-Muller over two hashed uniforms: Gaussian, the same at the same millisecond.
      const std::uint64_t h = mix(kNoiseSeed ^ mix(static_cast<std::uint64_t>(channel)) ^
                                  static_cast<std::uint64_t>(ms));
      const double u1 = unitInterval(h);
      const double u2 = unitInterval(mix(h));
      return s.a + s.b * std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
    }
    case SignalKind::Battery:
      return batteryVolts(t / static_cast<double>(s.spanMs));
  }
  return 0;
}

}  // namespace hosts
