// Durations as the command line and the headless scripts write them: 250ms, 1.5s, 90s, 5m, 10h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hosts {

// The longest duration taken: a year of 365 days (8760h). Longer waits and signal periods
// are typing errors, and a virtual clock run for them would take hours of real time.
inline constexpr std::int64_t kLongestDurationMs = std::int64_t{365} * 24 * 3600 * 1000;

// Milliseconds of a duration text, rounded to the nearest millisecond; nothing when the text
// is no duration (a number without a unit, an unknown unit, a negative number, more than
// kLongestDurationMs).
std::optional<std::int64_t> parseDuration(std::string_view text);

// A time of day HH:MM:SS or HH:MM:SS.cc as hundredths since midnight.
std::optional<std::uint32_t> parseTimeOfDay(std::string_view text);

}  // namespace hosts
