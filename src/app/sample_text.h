// The text forms of a sample that the recording and the published messages share: its time
// (ISO 8601 with hundredths) and its channel values (17 significant digits).
#pragma once

#include <cstddef>

#include "platform/clock_time.h"

namespace app {

// Each function writes into [out, end) as much as fits and returns the position after it.

// `value` in decimal digits, at least `width` of them (leading zeros), '-' when negative.
char* putNumber(char* out, char* end, long value, int width = 0);
char* putChar(char* out, char* end, char c);
// "2000-01-01T12:00:00.00": the date and the time of day of a sample.
char* putSampleTime(char* out, char* end, const platform::CalendarDate& date,
                    const platform::ClockTime& t);
// A channel value in volts with 17 significant digits, which give back every double exactly,
// without the locale's decimal comma ("1.25", "2.0002443792766371").
char* putChannelValue(char* out, char* end, double value);

// The longest channel value: -1.2345678901234567e-308.
inline constexpr std::size_t kChannelValueCapacity = 24;
// The length of a sample's time.
inline constexpr std::size_t kSampleTimeLength = 22;

// The time of the sample the system has just taken: the one the screens show with it (both
// displays read the clock into currentTime after the scan), with the host's date of it.
platform::CalendarDate sampleDate();

// The sample number the screens show with the sample just taken: both displays have raised
// sampleNo by the time the sample is reported (the readout after showing the number, the plot
// before showing it less one), so the screens' number is one less.
long shownSampleNumber();

// The channels a sample holds: the channel count, at most the eight of the converter.
int sampleChannelCount();

}  // namespace app
