// The times the viewer reads from the user (--from, --to, the jump key): digits, a time of day,
// a date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace app::view {

inline constexpr std::int64_t kHundredthsPerDay = 8640000;

// The `n` digits of `s` at `at` as a number; false where one is not a digit or missing.
bool readDigits(std::string_view s, std::size_t at, std::size_t n, int& out);

// "HH:MM[:SS[.cc]]" as hundredths of the day; false for anything else.
bool readTimeOfDay(std::string_view s, std::int64_t& out);

// The hundredths since 1970 at the start of the day `year`-`month`-`day`; false for a day
// that does not exist.
bool readDay(int year, int month, int day, std::int64_t& out);

}  // namespace app::view
