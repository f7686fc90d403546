// Reading a recording of --record back: every line checked, the conversions and the times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/ports/replay_converter.h"
#include "platform/clock_time.h"

namespace app {

// One recorded sample's place in time and in its run.
struct RecordedSample {
  std::int64_t hundredths = 0;  // date and time of day, hundredths since 1 January 1970
  std::int16_t pass = 0;        // Dg
  std::int16_t number = 0;      // Nr
};

struct Recording {
  std::vector<RecordedSample> samples;
  hosts::RecordedConversions conversions;  // the same samples' quarter counts
};

// The quarter counts of a recorded value, when it is one the converter gives (0 to 4095
// quarter counts of 5 V / 1023, to the last bit of the double the scan computes); -1 when not.
int quarterCountsOf(double volts);

// Reads the recording `text` (the bytes of a file of --record). Returns false with `error`
// saying the line number and what is wrong with it: no header, a wrong number of columns, a
// time, number or value that does not read, a value outside 0 ... 5.0049 V or off the
// converter's grid, a channel after an empty one, a sample number that does not go on by one
// or a time that goes back within a pass (the samples from one Nr 0 to the next).
bool readRecording(std::string_view text, Recording& out, std::string& error);

// Reads the recording in the file `path`; `error` then begins with the file's name.
bool readRecordingFile(const std::string& path, Recording& out, std::string& error);

// The first sample of the recording's last run: the last line with Nr 0 that a start gave
// (Dg 1 or more; the passes of a continuous run after the first have Dg 0), else the first.
std::size_t lastRunStart(const Recording& recording);

// The time of day and the date of a recorded sample.
platform::ClockTime timeOfDayOf(const RecordedSample& sample);
platform::CalendarDate dateOf(const RecordedSample& sample);

}  // namespace app
