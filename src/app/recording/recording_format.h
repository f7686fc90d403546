// The recording's one format: its header, a sample's line written and read, and the words for a
// damaged line. The recorder writes through it; the reader, the replay, the render and the viewer
// read through it, and none of them parses a line of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/common/sample_sinks.h"
#include "app/common/sample_text.h"

namespace app {

// The first line of a new recording: the columns of every line after it.
inline constexpr std::string_view kRecordHeader =
    "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8\n";

// The columns of a sample's line: time, Dg, Nr and eight values.
inline constexpr int kRecordValueColumns = 8;
inline constexpr int kRecordColumns = 3 + kRecordValueColumns;

// The longest line the recorder writes: date, time and UTC offset (28), pass and sample number
// (2 × 6), eight values of at most 24 characters each (-1.2345678901234567e-308), the commas and
// the line end.
inline constexpr std::size_t kRecordLineCapacity = kSampleTimeCapacity + 2 * 6 + 8 * 24 + 10 + 1;

// The longest line a recording may have (a line of the recorder holds some 220 bytes); the limit
// keeps the quote in a message short.
inline constexpr std::size_t kLongestRecordingLine = 1024;

// A value a sample does not have (a channel the run did not record).
inline constexpr std::uint16_t kNotRecordedValue = 0xFFFF;

// One recorded sample's place in time and in its run.
struct RecordedSample {
  std::int64_t hundredths = 0;  // date and time of day, hundredths since 1 January 1970
  // The same moment on UTC where the line gives the offset of its time ("+02:00"), else the
  // same as `hundredths`: older recordings and those of the virtual clock have none.
  std::int64_t utcHundredths = 0;
  bool hasOffset = false;
  std::int16_t offsetMinutes = 0;  // the time's UTC offset, 0 without one
  std::int16_t pass = 0;           // Dg
  std::int16_t number = 0;         // Nr
};

// One sample line read: its place in time and its conversions (channels 1 to `channels` hold
// values, the rest kNotRecordedValue).
struct RecordedLine {
  RecordedSample sample;
  std::array<std::uint16_t, kRecordValueColumns> quarters{};
  int channels = 0;
};

// What is wrong with a line of a recording.
enum class LineFault : std::uint8_t {
  None,
  TooLong,          // longer than kLongestRecordingLine
  Columns,          // not kRecordColumns columns
  Time,             // the time does not read
  Pass,             // Dg does not read
  Number,           // Nr does not read
  ValueAfterEmpty,  // a value after an empty channel
  ValueNotNumber,
  ValueOutOfRange,  // outside 0 ... 5.0049 V
  ValueOffGrid,     // not a value the converter gives
  NoValue,          // no channel has a value
  // Faults of a line among the others, which the readers find themselves:
  NumberOrder,  // Nr does not go on by one from the line before
  TimeBack,     // the time goes back
};

// A line's verdict: its fault, where it lies, and whether it is a line cut short (too few
// columns, or its last value cut inside: what a crash leaves in the line being written), which
// every reader skips.
struct LineVerdict {
  LineFault fault = LineFault::None;
  bool cutShort = false;
  int columns = 0;          // the columns counted (LineFault::Columns)
  int channel = 0;          // the value's channel from 1 (the value faults)
  std::string_view field;   // the field at fault, within the line read
  std::int16_t number = 0;  // the line's Nr (LineFault::NumberOrder)

  bool ok() const { return fault == LineFault::None; }
  // A verdict of the fault `f` alone.
  static LineVerdict of(LineFault f) {
    LineVerdict v;
    v.fault = f;
    return v;
  }
};

// The quarter counts of a recorded value, when it is one the converter gives (0 to 4095
// quarter counts of 5 V / 1023, to the last bit of the double the scan computes); -1 when not.
int quarterCountsOf(double volts);

// The line is the header (its line end, and a CR before it, not part of `line`).
bool isRecordHeader(std::string_view line);

// Reads a sample's line (without its line end; a CR before it is dropped, as a recording that
// went through a tool of another system has it) into `out`. A value the recorder wrote is found
// in a table of the converter's 4096 texts without reading it as a number. Allocates nothing.
LineVerdict readRecordLine(std::string_view line, RecordedLine& out);

// What is wrong, in words: "Kanal1 '1.3x' ist keine Zahl".
std::string lineFaultText(const LineVerdict& verdict);
// "Zeile N: " and the words, for a line that ends the reading.
std::string damagedLineMessage(std::size_t lineNo, const LineVerdict& verdict);
// "Zeile N: " and the words of a line skipped: "…, abgeschnittene Zeile übersprungen" for a
// line cut short, "…, übersprungen" for another one a reader skips.
std::string skippedLineMessage(std::size_t lineNo, const LineVerdict& verdict);
// "Zeile N: die Zeit geht zurück, ein neuer Abschnitt beginnt": the line is taken, in a segment
// of its own.
std::string newSegmentMessage(std::size_t lineNo);
// The messages of a file that is no recording, or holds none of its samples ("Zeile N: …").
std::string emptyRecordingMessage();
std::string noHeaderMessage();
std::string noSampleMessage(std::size_t lineNo);

// Puts the line of `sample` (with its line end) at `out`, at most kRecordLineCapacity bytes:
// the date and time of day (ISO 8601, hundredths, the UTC offset on the real clock), the pass
// number and the sample number as the screens show them, and the eight channel values in volts
// with 17 significant digits, empty above the channel count. Returns the end of what it put.
char* putRecordLine(char* out, char* end, const Sample& sample);

// What readRecordLine reads from the line putRecordLine puts for `sample`, formed from the
// sample itself without the text: true with `out` filled where the line reads without a fault,
// false where it would not (or might not), and the line is to be read. Allocates nothing.
bool recordedLineOf(const Sample& sample, RecordedLine& out);

}  // namespace app
