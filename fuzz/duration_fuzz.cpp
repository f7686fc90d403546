// Fuzz target: durations (250ms, 1.5s, 5m, 10h) and times of day (HH:MM:SS[.cc]).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "fuzz_check.h"
#include "hosts/common/duration.h"
#include "platform/clock_time.h"

using fuzz_support::require;

// Both parsers get the same raw bytes, and a refused text passes unchecked: only what a parser
// accepts has to keep the rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto ms = hosts::parseDuration(text)) {
    require(*ms >= 0 && *ms <= hosts::kLongestDurationMs, "a duration lasts at most a year");
    require(
        text.ends_with("ms") || text.ends_with('s') || text.ends_with('m') || text.ends_with('h'),
        "a duration ends in its unit");
  }
  if (const auto t = hosts::parseTimeOfDay(text)) {
    require(*t < platform::kHundredthsPerDay, "a time of day is within the day");
    // The text is the time's one way of writing it.
    char back[16];
    // Splits hundredths since midnight: 4529678 gives 12 h, 34 m, 56 s and 78 cs, so 12:34:56.78.
    const unsigned h = *t / 360000u;
    const unsigned m = *t / 6000u % 60u;
    const unsigned s = *t / 100u % 60u;
    const unsigned cs = *t % 100u;
    // Eight characters is HH:MM:SS without a fraction; writing ".00" there would make the
    // comparison below fail.
    const int n = text.size() == 8
                      ? std::snprintf(back, sizeof back, "%02u:%02u:%02u", h, m, s)
                      : std::snprintf(back, sizeof back, "%02u:%02u:%02u.%02u", h, m, s, cs);
    // Lengths count too, so an accepted "7:05:00" would abort here, its hour being rebuilt as 07.
    require(n > 0 && std::string_view(back, static_cast<std::size_t>(n)) == text,
            "a time of day reads back as written");
  }
  return 0;
}
