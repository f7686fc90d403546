// The recording's format: a sample's line put and read, field by field, and what a fault says.
#include "app/recording/recording_format.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

namespace app {

namespace {

// The highest reading is 1023.75 counts (5.0037 V); a little more is kept for the wording of
// the limit, whose grid test refuses everything above 4095 counts anyway.
constexpr double kMostVolts = 5.0049;

// `n` digits at `at` (from_chars would also take a sign).
bool digitsAt(std::string_view s, std::size_t at, std::size_t n, int& value) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// Digits only, any number of them (leading zeros too), at most `most`.
bool readWhole(std::string_view text, int most, int& value) {
  if (text.empty()) return false;
  long v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > most) return false;
  }
  value = static_cast<int>(v);
  return true;
}

// "YYYY-MM-DDTHH:MM:SS.cc", with or without a UTC offset ("+02:00", "-05:30", "Z") after it.
bool readTime(std::string_view text, RecordedSample& sample) {
  if (text.size() < 22) return false;
  const std::string_view offset = text.substr(22);
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != '.')
    return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, cents = 0;
  if (!digitsAt(text, 0, 4, year) || !digitsAt(text, 5, 2, month) || !digitsAt(text, 8, 2, day) ||
      !digitsAt(text, 11, 2, hour) || !digitsAt(text, 14, 2, minute) ||
      !digitsAt(text, 17, 2, second) || !digitsAt(text, 20, 2, cents))
    return false;
  int offsetMinutes = 0;
  if (!offset.empty() && offset != "Z") {
    int hours = 0, minutes = 0;
    if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':' ||
        !digitsAt(offset, 1, 2, hours) || !digitsAt(offset, 4, 2, minutes) || hours > 23 ||
        minutes > 59)
      return false;
    offsetMinutes = (offset[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return false;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  sample.hundredths = ((days * 24 + hour) * 60 + minute) * 6000 + second * 100 + cents;
  sample.utcHundredths = sample.hundredths - std::int64_t{offsetMinutes} * 6000;
  sample.hasOffset = !offset.empty();
  sample.offsetMinutes = static_cast<std::int16_t>(offsetMinutes);
  return true;
}

// The recorder writes a value as the 17 digits std::to_chars gives its volts: of the 4096
// quarter counts' texts a table finds a value's counts without reading it as a number (a
// value written otherwise is read with std::from_chars).
class ValueTexts {
 public:
  ValueTexts() {
    for (int q = 0; q <= 4095; ++q) {
      char text[32];
      const auto r = std::to_chars(text, text + sizeof text, voltsOfQuarterCounts(q),
                                   std::chars_format::general, 17);
      const std::string_view t(text, static_cast<std::size_t>(r.ptr - text));
      if (t.size() > kLongest) continue;
      std::size_t i = hash(t) & kMask;
      while (slots_[i].length != 0)
        i = (i + 1) & kMask;
      std::memcpy(slots_[i].text, t.data(), t.size());
      slots_[i].length = static_cast<std::uint8_t>(t.size());
      slots_[i].quarters = static_cast<std::uint16_t>(q);
    }
  }
  // The quarter counts whose text `t` is, or -1.
  int find(std::string_view t) const {
    if (t.empty() || t.size() > kLongest) return -1;
    for (std::size_t i = hash(t) & kMask;; i = (i + 1) & kMask) {
      const Slot& s = slots_[i];
      if (s.length == 0) return -1;
      if (s.length == t.size() && std::memcmp(s.text, t.data(), t.size()) == 0) return s.quarters;
    }
  }

 private:
  static constexpr std::size_t kLongest = 24;
  static constexpr std::size_t kMask = 16383;
  struct Slot {
    char text[kLongest];
    std::uint8_t length = 0;
    std::uint16_t quarters = 0;
  };
  static std::uint64_t hash(std::string_view t) {
    std::uint64_t head = 0, tail = 0;
    std::memcpy(&head, t.data(), std::min<std::size_t>(8, t.size()));
    if (t.size() > 8) std::memcpy(&tail, t.data() + t.size() - 8, 8);
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ t.size();
    return h ^ (h >> 29);
  }
  std::array<Slot, kMask + 1> slots_{};
};

const ValueTexts& valueTexts() {
  static const ValueTexts table;
  return table;
}

std::string_view withoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string lineText(std::size_t lineNo) {
  return "Zeile " + std::to_string(lineNo) + ": ";
}

}  // namespace

int quarterCountsOf(double volts) {
  if (!(volts >= 0.0 && volts <= kMostVolts)) return -1;
  const double nearest = std::round(volts / 5.0 * 1023.0 * 4.0);
  for (int q = static_cast<int>(nearest) - 1; q <= static_cast<int>(nearest) + 1; ++q) {
    if (q >= 0 && q <= 4095 && voltsOfQuarterCounts(q) == volts) return q;
  }
  return -1;
}

bool isRecordHeader(std::string_view line) {
  return withoutCr(line) == kRecordHeader.substr(0, kRecordHeader.size() - 1);
}

LineVerdict readRecordLine(std::string_view line, RecordedLine& out) {
  LineVerdict v;
  line = withoutCr(line);
  const auto fault = [&v](LineFault f, std::string_view field = {}) {
    v.fault = f;
    v.field = field;
    return v;
  };
  if (line.size() > kLongestRecordingLine) return fault(LineFault::TooLong);
  std::string_view fields[kRecordColumns];
  int count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    if (count < kRecordColumns) fields[count] = line.substr(start, comma - start);
    ++count;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (count != kRecordColumns) {
    v.columns = count;
    // A line cut short by a crash, which the recorder ended when it appended again.
    v.cutShort = count < kRecordColumns;
    return fault(LineFault::Columns);
  }
  RecordedSample sample;
  if (!readTime(fields[0], sample)) return fault(LineFault::Time, fields[0]);
  // The pass counter is the system's 16-bit one: after 32767 passes it goes on at -32768.
  int pass = 0;
  const bool negative = fields[1].size() > 1 && fields[1][0] == '-';
  if (!readWhole(fields[1].substr(negative ? 1 : 0), negative ? 32768 : 32767, pass) ||
      (negative && pass == 0))
    return fault(LineFault::Pass, fields[1]);
  int number = 0;
  if (!readWhole(fields[2], 32767, number)) return fault(LineFault::Number, fields[2]);
  sample.pass = static_cast<std::int16_t>(negative ? -pass : pass);
  sample.number = static_cast<std::int16_t>(number);
  int channels = 0;
  for (int c = 0; c < kRecordValueColumns; ++c) {
    const std::string_view field = fields[3 + c];
    out.quarters[static_cast<std::size_t>(c)] = kNotRecordedValue;
    if (field.empty()) continue;
    v.channel = c + 1;
    if (channels != c) return fault(LineFault::ValueAfterEmpty, field);
    int q = valueTexts().find(field);
    if (q < 0) {
      // The last column is where a cut line of eight channels ends.
      v.cutShort = c == kRecordValueColumns - 1;
      double volts = 0;
      const auto [last, ec] = std::from_chars(field.data(), field.data() + field.size(), volts);
      if (ec != std::errc{} || last != field.data() + field.size())
        return fault(LineFault::ValueNotNumber, field);
      if (!(volts >= 0.0 && volts <= kMostVolts)) return fault(LineFault::ValueOutOfRange, field);
      q = quarterCountsOf(volts);
      if (q < 0) return fault(LineFault::ValueOffGrid, field);
      v.cutShort = false;
    }
    out.quarters[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(q);
    channels = c + 1;
  }
  v.channel = 0;
  if (channels == 0) return fault(LineFault::NoValue);
  out.sample = sample;
  out.channels = channels;
  return v;
}

std::string lineFaultText(const LineVerdict& v) {
  const std::string field(v.field);
  const std::string channel = "Kanal" + std::to_string(v.channel);
  switch (v.fault) {
    case LineFault::None:
      return {};
    case LineFault::TooLong:
      return "länger als " + std::to_string(kLongestRecordingLine) + " Zeichen";
    case LineFault::Columns:
      return std::to_string(v.columns) + " Spalten statt " + std::to_string(kRecordColumns);
    case LineFault::Time:
      return "Zeit '" + field + "' ist keine Zeit JJJJ-MM-TTTHH:MM:SS.cc";
    case LineFault::Pass:
      return "Dg '" + field + "' ist keine Zahl von -32768 bis 32767";
    case LineFault::Number:
      return "Nr '" + field + "' ist keine Zahl von 0 bis 32767";
    case LineFault::ValueAfterEmpty:
      return channel + " hat einen Wert nach einem leeren Kanal";
    case LineFault::ValueNotNumber:
      return channel + " '" + field + "' ist keine Zahl";
    case LineFault::ValueOutOfRange:
      return channel + " " + field + " liegt nicht in 0 ... 5.0049 V";
    case LineFault::ValueOffGrid:
      return channel + " " + field + " ist kein Wert des Wandlers (Viertel von 5 V / 1023)";
    case LineFault::NoValue:
      return "kein Kanal hat einen Wert";
    case LineFault::NumberOrder:
      return "Nr " + std::to_string(v.number) + " folgt nicht auf die Nr davor";
    case LineFault::TimeBack:
      return "die Zeit geht zurück";
  }
  return {};
}

std::string damagedLineMessage(std::size_t lineNo, const LineVerdict& verdict) {
  return lineText(lineNo) + lineFaultText(verdict);
}

std::string skippedLineMessage(std::size_t lineNo, const LineVerdict& verdict) {
  return damagedLineMessage(lineNo, verdict) +
         (verdict.cutShort ? ", abgeschnittene Zeile übersprungen" : ", übersprungen");
}

std::string newSegmentMessage(std::size_t lineNo) {
  return damagedLineMessage(lineNo, LineVerdict::of(LineFault::TimeBack)) +
         ", ein neuer Abschnitt beginnt";
}

std::string emptyRecordingMessage() {
  return lineText(1) + "leere Datei, keine Kopfzeile einer Aufzeichnung";
}

std::string noHeaderMessage() {
  return lineText(1) + "keine Kopfzeile einer Aufzeichnung (" +
         std::string(kRecordHeader.substr(0, kRecordHeader.size() - 1)) + ")";
}

std::string noSampleMessage(std::size_t lineNo) {
  return lineText(lineNo) + "keine Messung in der Aufzeichnung";
}

char* putRecordLine(char* out, char* end, const Sample& sample) {
  out = putInstant(out, end, sample.instant);
  out = putChar(out, end, ',');
  out = putNumber(out, end, sample.pass);
  out = putChar(out, end, ',');
  out = putNumber(out, end, sample.number);
  for (int n = 1; n <= kRecordValueColumns; ++n) {
    out = putChar(out, end, ',');
    if (n <= sample.channelCount)
      out = putChannelValue(out, end, sample.values[static_cast<std::size_t>(n)]);
  }
  return putChar(out, end, '\n');
}

namespace {

// The volts of each of the converter's 4096 values, as voltsOfQuarterCounts gives them (a
// division each, which the table does once).
const std::array<double, 4096>& gridVolts() {
  static const std::array<double, 4096> table = [] {
    std::array<double, 4096> t{};
    for (int q = 0; q < 4096; ++q)
      t[static_cast<std::size_t>(q)] = voltsOfQuarterCounts(q);
    return t;
  }();
  return table;
}

// The days since 1970 of a date, and whether it is one; the date of the sample before is kept
// (a recording stays on one day for 8.64 million samples of unit "s").
struct DayOfDate {
  bool known = false;
  platform::CalendarDate date;
  bool ok = false;
  std::int64_t days = 0;
};

bool daysOf(const platform::CalendarDate& date, std::int64_t& days) {
  thread_local DayOfDate last;
  if (!last.known || !(date == last.date)) {
    const std::chrono::year_month_day ymd{std::chrono::year(date.year),
                                          std::chrono::month(static_cast<unsigned>(date.month)),
                                          std::chrono::day(static_cast<unsigned>(date.day))};
    last.known = true;
    last.date = date;
    last.ok = date.year <= 9999 && ymd.ok();
    last.days = last.ok ? std::chrono::sys_days(ymd).time_since_epoch().count() : 0;
  }
  days = last.days;
  return last.ok;
}

}  // namespace

bool recordedLineOf(const Sample& sample, RecordedLine& out) {
  // The limits readRecordLine puts on what putRecordLine writes of each field.
  const platform::CalendarDate& date = sample.instant.date;
  const platform::ClockTime& t = sample.instant.time;
  std::int64_t days = 0;
  if (!daysOf(date, days) || t.hour > 23 || t.minute > 59 || t.second > 59 || t.hundredths > 99)
    return false;
  const int offset = sample.instant.hasOffset ? sample.instant.offsetMinutes : 0;
  if (offset < -(23 * 60 + 59) || offset > 23 * 60 + 59) return false;
  if (sample.pass < -32768 || sample.pass > 32767 || sample.number < 0 || sample.number > 32767)
    return false;
  if (sample.channelCount < 1 || sample.channelCount > kRecordValueColumns) return false;
  for (int c = 0; c < kRecordValueColumns; ++c) {
    std::uint16_t q = kNotRecordedValue;
    if (c < sample.channelCount) {
      // Its 17 digits read back as the same double, which is on the grid or a fault. The
      // nearest count first (what a scan gives), the search of quarterCountsOf where it is not.
      const double volts = sample.values[static_cast<std::size_t>(c + 1)];
      const double nearest = volts * (1023.0 * 4.0 / 5.0) + 0.5;
      int counts = nearest >= 0.0 && nearest < 4096.0 ? static_cast<int>(nearest) : -1;
      if (counts < 0 || gridVolts()[static_cast<std::size_t>(counts)] != volts)
        counts = quarterCountsOf(volts);
      if (counts < 0) return false;
      q = static_cast<std::uint16_t>(counts);
    }
    out.quarters[static_cast<std::size_t>(c)] = q;
  }
  RecordedSample& s = out.sample;
  s.hundredths = ((days * 24 + t.hour) * 60 + t.minute) * 6000 + t.second * 100 + t.hundredths;
  s.utcHundredths = s.hundredths - std::int64_t{offset} * 6000;
  s.hasOffset = sample.instant.hasOffset;
  s.offsetMinutes = static_cast<std::int16_t>(offset);
  s.pass = static_cast<std::int16_t>(sample.pass);
  s.number = static_cast<std::int16_t>(sample.number);
  out.channels = sample.channelCount;
  return true;
}

}  // namespace app
