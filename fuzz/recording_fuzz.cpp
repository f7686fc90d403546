// Fuzz target: a recording read back for --converter replay: and --render. A refused text says
// which line, printably; a taken one has one sample per recorded line, every conversion on the
// converter's grid, sample numbers that go on by one and times that never go back in a pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/recording/recording_reader.h"
#include "fuzz_check.h"
#include "hosts/ports/replay_converter.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  app::Recording r;
  std::string error;
  if (!app::readRecording(text, r, error)) {
    require(error.starts_with("Zeile "), "a refused recording names its line");
    return 0;
  }
  const auto channels = static_cast<std::size_t>(r.conversions.channels);
  require(channels >= 1 && channels <= 8, "one to eight channels");
  require(r.conversions.quarters.size() == r.samples.size() * channels,
          "every sample has a value per channel");
  for (const std::uint16_t q : r.conversions.quarters)
    require(q <= 4095 || q == hosts::RecordedConversions::kNotRecorded, "values on the grid");
  // A time that goes back within a pass starts a new segment, and each is told.
  std::size_t timeBacks = 0;
  for (std::size_t i = 0; i < r.samples.size(); ++i) {
    const app::RecordedSample& s = r.samples[i];
    // Dg takes every value the recorder's counter writes, negative ones after it wrapped.
    require(s.number >= 0, "Nr is not negative");
    // The first sample may stand within a run (an excerpt, a day's file going on).
    if (s.number == 0 || i == 0) continue;
    require(r.samples[i - 1].number == s.number - 1, "Nr goes on by one");
    // On UTC where both lines give their offset, else on the clock's own time.
    const app::RecordedSample& b = r.samples[i - 1];
    const bool onUtc = b.hasOffset && s.hasOffset;
    if (!(onUtc ? b.utcHundredths <= s.utcHundredths : b.hundredths <= s.hundredths)) ++timeBacks;
  }
  require(timeBacks <= r.skipped.size(), "a time that goes back in a pass is told");
  require(app::lastRunStart(r) <= r.samples.size(), "the last run starts at a sample");
  if (!r.samples.empty()) {
    const platform::ClockTime t = app::timeOfDayOf(r.samples.back());
    require(t.hour < 24 && t.minute < 60 && t.second < 60 && t.hundredths < 100,
            "a recorded time is a time of day");
  }
  return 0;
}
