// A day's file name from a pattern's date fields.
#include "app/recording/record_names.h"

#include <array>
#include <ctime>

namespace app {

namespace {

constexpr std::string_view kDateFields = "YyCGgmdejFDaAbBhuwUWV%";

}  // namespace

bool isDayPattern(std::string_view pattern) {
  return pattern.find('%') != std::string_view::npos;
}

bool checkDayPattern(std::string_view pattern, std::string& error) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 == pattern.size() || kDateFields.find(pattern[i + 1]) == std::string_view::npos) {
      error = "nur Felder des Datums (%Y %m %d %j ...), nicht '" +
              std::string(pattern.substr(i, 2)) + "'";
      return false;
    }
    ++i;
  }
  return true;
}

std::size_t dayFileName(const char* pattern, const platform::CalendarDate& date, char* out,
                        std::size_t capacity) {
  std::tm t{};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day;
  t.tm_hour = 12;
  // The day of the week and of the year, as the calendar has them.
  const std::time_t noon = timegm(&t);
  gmtime_r(&noon, &t);
  return std::strftime(out, capacity, pattern, &t);
}

std::string dayFileName(const std::string& pattern, const platform::CalendarDate& date) {
  std::array<char, 4096> name{};
  const std::size_t n = dayFileName(pattern.c_str(), date, name.data(), name.size());
  return std::string(name.data(), n);
}

}  // namespace app
