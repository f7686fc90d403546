// Parsing durations and times of day.
#include "hosts/common/duration.h"

#include <charconv>
#include <cmath>

namespace hosts {

// Both parsers take a text whole or return nothing, so a caller never gets a partly read value.
std::optional<std::int64_t> parseDuration(std::string_view text) {
  std::size_t unitAt = 0;
  while (unitAt < text.size() &&
         ((text[unitAt] >= '0' && text[unitAt] <= '9') || text[unitAt] == '.')) {
    ++unitAt;
  }
  const std::string_view number = text.substr(0, unitAt);
  const std::string_view unit = text.substr(unitAt);
  // from_chars would take ".5" and "5."; both are refused here, as is a text starting with a sign
  // or space, whose number part is empty.
  if (number.empty() || number.front() == '.' || number.back() == '.') return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // In "1.2.3s" the conversion stops at the second dot, which the end pointer shows.
  if (ec != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  double scale = 0;
  if (unit == "ms") {
    scale = 1;
  } else if (unit == "s") {
    scale = 1000;
  } else if (unit == "m") {
    scale = 60000;
  } else if (unit == "h") {
    scale = 3600000;
  } else {
    return std::nullopt;
  }
  const double ms = std::round(value * scale);
  // Tested before the cast, since converting a double outside the target's range is undefined.
  // 0.4ms has rounded to 0 and passes.
  if (!(ms >= 0) || ms > static_cast<double>(kLongestDurationMs)) return std::nullopt;
  return static_cast<std::int64_t>(ms);
}

std::optional<std::uint32_t> parseTimeOfDay(std::string_view text) {
  const auto field = [&](std::size_t at, unsigned limit) -> std::optional<unsigned> {
    if (at + 2 > text.size()) return std::nullopt;
    const char a = text[at];
    const char b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    const unsigned v = static_cast<unsigned>((a - '0') * 10 + (b - '0'));
    if (v > limit) return std::nullopt;
    return v;
  };
  // Either length guarantees that the colons and the first three fields can be indexed.
  if (text.size() != 8 && text.size() != 11) return std::nullopt;
  if (text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto h = field(0, 23);
  const auto m = field(3, 59);
  const auto s = field(6, 59);
  std::optional<unsigned> cs = 0u;
  if (text.size() == 11) {
    if (text[8] != '.') return std::nullopt;
    cs = field(9, 99);
  }
  if (!h || !m || !s || !cs) return std::nullopt;
  // "01:02:03.04" is 3723 seconds and gives 372304; the largest result, for 23:59:59.99, is
  // 8639999.
  return ((*h * 60u + *m) * 60u + *s) * 100u + *cs;
}

}  // namespace hosts
