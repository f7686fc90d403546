// The text forms of a sample that the recording, the alarm list and the published messages
// share: its time (ISO 8601 with hundredths) and its channel values (17 significant digits).
#pragma once

#include <cstddef>
#include <string_view>

namespace app {

// Each function writes into [out, end) as much as fits and returns the position after it.

// `value` in decimal digits, at least `width` of them (leading zeros), '-' when negative.
char* putNumber(char* out, char* end, long value, int width = 0);
char* putChar(char* out, char* end, char c);
char* putText(char* out, char* end, std::string_view text);

// The longest sample time: "YYYY-MM-DDTHH:MM:SS.cc".
inline constexpr std::size_t kSampleTimeCapacity = 22;
// The date and time of day of the sample the system has just taken, as the recording has it
// (ISO 8601 with hundredths, the host's local date): the time the screens show with it (both
// displays read the clock into currentTime after the scan).
char* putSampleTime(char* out, char* end);

// A channel value in volts with 17 significant digits, which give back every double exactly,
// without the locale's decimal comma ("1.25", "2.0002443792766371").
char* putChannelValue(char* out, char* end, double value);

// The sample number the screens show with the sample just taken: both displays have raised
// sampleNo by the time the sample is reported (the readout after showing the number, the plot
// before showing it less one), so the screens' number is one less.
long shownSampleNumber();

// The channels a sample holds: the channel count, at most the eight of the converter.
int sampleChannelCount();

}  // namespace app
