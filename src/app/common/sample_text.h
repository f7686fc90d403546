// The text forms of a sample that the recording, the alarm list and the published messages
// share: its time (ISO 8601 with hundredths) and its channel values (17 significant digits).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/clock_time.h"

namespace app {

// Each function writes into [out, end) as much as fits and returns the position after it.

// `value` in decimal digits, at least `width` of them (leading zeros), '-' when negative.
char* putNumber(char* out, char* end, long value, int width = 0);
char* putChar(char* out, char* end, char c);
char* putText(char* out, char* end, std::string_view text);

// The longest sample time: "YYYY-MM-DDTHH:MM:SS.cc+HH:MM".
inline constexpr std::size_t kSampleTimeCapacity = 28;

// The moment of the sample the system has just taken: the time of day the screens show with it
// (both displays read the clock into currentTime after the scan), its date and, on the real
// clock, its UTC offset (platform::ClockInstant; platform::epochHundredthsOf gives it as a
// count since 1970 UTC). The virtual clock of the headless hosts has no time zone: its samples
// carry no offset, and their time counts as UTC there.
platform::ClockInstant sampleInstant();

// A sample's date and time of day as the recording has it: ISO 8601 with hundredths, the
// host's local date, and the UTC offset where the clock knows it
// ("2024-10-27T02:59:59.00+02:00"; "2000-01-01T12:00:00.00" on the virtual clock). With the
// offset the times of a recording never go back when the clock changes to winter time.
char* putInstant(char* out, char* end, const platform::ClockInstant& instant);

// A channel value in volts with 17 significant digits, which give back every double exactly,
// without the locale's decimal comma ("1.25", "2.0002443792766371"). Once
// prepareChannelValueTexts has run, a value of the converter is copied from a table; the
// bytes are those of putChannelValueFormatted, which forms every value anew.
char* putChannelValue(char* out, char* end, double value);

// The value of `q` quarter counts (0 to 4095) in volts, as the scan computes it: the weighted
// answer bits, / 1023, x 5.0.
inline double voltsOfQuarterCounts(int q) {
  return (q * 0.25) / 1023.0 * 5.0;
}
char* putChannelValueFormatted(char* out, char* end, double value);
// Fills the table of the texts of the converter's 4096 values, on the system's thread before
// the run (nothing is allocated; a second call does nothing).
void prepareChannelValueTexts();

// The sample number the screens show with the sample just taken: both displays have raised
// sampleNo by the time the sample is reported (the readout after showing the number, the plot
// before showing it less one), so the screens' number is one less.
long shownSampleNumber();

// The channels a sample holds: the channel count, at most the eight of the converter.
int sampleChannelCount();

// A CP437 text (a setting such as the object's name) as a JSON string in UTF-8, quotes
// included.
char* putJsonText(char* out, char* end, std::string_view cp437);

}  // namespace app
