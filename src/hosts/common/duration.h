// Durations as the command line and the headless scripts write them: 250ms, 1.5s, 90s, 5m, 10h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hosts {

// Milliseconds of a duration text, rounded to the nearest millisecond; nothing when the text
// is no duration (a number without a unit, an unknown unit, a negative number).
std::optional<std::int64_t> parseDuration(std::string_view text);

// A time of day HH:MM:SS or HH:MM:SS.cc as hundredths since midnight.
std::optional<std::uint32_t> parseTimeOfDay(std::string_view text);

}  // namespace hosts
