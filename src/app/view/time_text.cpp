// Reading the viewer's times.
#include "app/view/time_text.h"

#include <chrono>

namespace app::view {

bool readDigits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

bool readTimeOfDay(std::string_view s, std::int64_t& out) {
  int h = 0, m = 0, sec = 0, c = 0;
  if (s.size() != 5 && s.size() != 8 && s.size() != 11) return false;
  if (!readDigits(s, 0, 2, h) || s[2] != ':' || !readDigits(s, 3, 2, m)) return false;
  if (s.size() > 5 && (s[5] != ':' || !readDigits(s, 6, 2, sec))) return false;
  if (s.size() > 8 && (s[8] != '.' || !readDigits(s, 9, 2, c))) return false;
  if (h > 23 || m > 59 || sec > 59) return false;
  out = ((h * 60 + m) * 60 + sec) * std::int64_t{100} + c;
  return true;
}

bool readDay(int year, int month, int day, std::int64_t& out) {
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return false;
  out = std::chrono::sys_days(date).time_since_epoch().count() * kHundredthsPerDay;
  return true;
}

}  // namespace app::view
