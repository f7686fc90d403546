// Text forms of a sample's time and values, for the recording, the alarms and the messages.
#include "app/common/sample_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/cp437.h"
#include "platform/machine.h"
#include "records/settings.h"

namespace app {

namespace {

// The texts of the converter's 4096 values (quarter counts of 5 V / 1023), filled once before
// a run: a recorded value is almost always one of them, and copying its text costs a small
// part of forming it anew for every line. An entry fills half a cache line (the longest text,
// of 1 quarter count, has 21 characters), so that a lookup reads one line: the program's
// thread comes to the table cold after every wait.
constexpr int kQuarterValues = 4096;
struct alignas(32) ValueText {
  double volts;
  char text[23];
  unsigned char length;  // 0: no text (the value is formed anew)
};
static_assert(sizeof(ValueText) == 32);
ValueText valueTexts[kQuarterValues];
bool valueTextsReady = false;

char* formatChannelValue(char* out, char* end, double value) {
  const auto [last, ec] = std::to_chars(out, end, value, std::chars_format::general, 17);
  return ec == std::errc{} ? last : out;
}

}  // namespace

char* putNumber(char* out, char* end, long value, int width) {
  char digits[24];
  const auto [last, ec] = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
  (void)ec;
  const int count = static_cast<int>(last - digits);
  if (value < 0 && out < end) *out++ = '-';
  for (int i = count; i < width && out < end; ++i)
    *out++ = '0';
  for (const char* d = digits; d < last && out < end; ++d)
    *out++ = *d;
  return out;
}

char* putChar(char* out, char* end, char c) {
  if (out < end) *out++ = c;
  return out;
}

char* putText(char* out, char* end, std::string_view text) {
  const std::size_t room = out < end ? static_cast<std::size_t>(end - out) : 0;
  const std::size_t n = text.size() < room ? text.size() : room;
  if (n > 0) std::memcpy(out, text.data(), n);
  return out + n;
}

platform::ClockInstant sampleInstant() {
  platform::Host* host = platform::machine().host;
  return host ? host->instantOf(currentTime) : platform::ClockInstant{{}, currentTime};
}

char* putInstant(char* out, char* end, const platform::ClockInstant& instant) {
  const platform::CalendarDate& date = instant.date;
  const platform::ClockTime& t = instant.time;
  out = putNumber(out, end, date.year, 4);
  out = putChar(out, end, '-');
  out = putNumber(out, end, date.month, 2);
  out = putChar(out, end, '-');
  out = putNumber(out, end, date.day, 2);
  out = putChar(out, end, 'T');
  out = putNumber(out, end, t.hour, 2);
  out = putChar(out, end, ':');
  out = putNumber(out, end, t.minute, 2);
  out = putChar(out, end, ':');
  out = putNumber(out, end, t.second, 2);
  out = putChar(out, end, '.');
  out = putNumber(out, end, t.hundredths, 2);
  if (!instant.hasOffset) return out;
  const int minutes = instant.offsetMinutes < 0 ? -instant.offsetMinutes : instant.offsetMinutes;
  out = putChar(out, end, instant.offsetMinutes < 0 ? '-' : '+');
  out = putNumber(out, end, minutes / 60, 2);
  out = putChar(out, end, ':');
  return putNumber(out, end, minutes % 60, 2);
}

char* putChannelValue(char* out, char* end, double value) {
  // -0.0 compares equal to the value of 0 quarter counts and keeps its own sign in the text.
  // The nearest quarter count, and its text when the value is exactly that count's.
  const double counts = value * (1023.0 * 4.0 / 5.0) + 0.5;
  if (!valueTextsReady || std::signbit(value) || !(counts < kQuarterValues))
    return formatChannelValue(out, end, value);
  const ValueText& known = valueTexts[static_cast<int>(counts)];
  if (known.volts != value || known.length == 0) return formatChannelValue(out, end, value);
  if (end - out < known.length) return out;
  std::memcpy(out, known.text, known.length);
  return out + known.length;
}

char* putChannelValueFormatted(char* out, char* end, double value) {
  return formatChannelValue(out, end, value);
}

void prepareChannelValueTexts() {
  if (valueTextsReady) return;
  for (int q = 0; q < kQuarterValues; ++q) {
    ValueText& known = valueTexts[q];
    known.volts = voltsOfQuarterCounts(q);
    const char* last = formatChannelValue(known.text, known.text + sizeof known.text, known.volts);
    known.length = static_cast<unsigned char>(last - known.text);
  }
  valueTextsReady = true;
}

long shownSampleNumber() {
  return static_cast<long>(sampleNo) - 1;
}

int sampleChannelCount() {
  return settings.channelCount < kChannels ? settings.channelCount : kChannels;
}

// A CP437 text as a JSON string in UTF-8. CP437's codes below 0x20 are glyphs (☺, ♪ …), so
// only the quote and the backslash need an escape; control characters get one all the same.
char* putJsonText(char* out, char* end, std::string_view cp437) {
  static constexpr char kHex[] = "0123456789abcdef";
  out = putChar(out, end, '"');
  for (const char c : cp437) {
    const char32_t u = platform::cp437ToUnicode(static_cast<unsigned char>(c));
    if (u == '"' || u == '\\') {
      out = putChar(out, end, '\\');
      out = putChar(out, end, static_cast<char>(u));
    } else if (u < 0x20) {
      out = putText(out, end, "\\u00");
      out = putChar(out, end, kHex[u >> 4]);
      out = putChar(out, end, kHex[u & 0x0F]);
    } else {
      char utf8[4];
      const std::size_t n = platform::encodeUtf8(u, utf8);
      if (static_cast<std::size_t>(end - out) < n) return out;
      out = putText(out, end, std::string_view(utf8, n));
    }
  }
  return putChar(out, end, '"');
}

}  // namespace app
