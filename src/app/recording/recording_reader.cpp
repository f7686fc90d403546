// Reading a recording: the header, then one sample a line, each field checked.
#include "app/recording/recording_reader.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <utility>

#include "app/common/read_file.h"
#include "app/recording/sample_recorder.h"

namespace app {

namespace {

constexpr int kValueColumns = 8;
constexpr int kColumns = 3 + kValueColumns;
// The highest reading is 1023.75 counts (5.0037 V); a little more is kept for the wording of
// the limit, whose grid test refuses everything above 4095 counts anyway.
constexpr double kMostVolts = 5.0049;

}  // namespace

namespace {

// Digits only: from_chars would also take a minus sign.
bool readWhole(std::string_view text, int& value, int digits = 0) {
  if (text.empty() || (digits > 0 && static_cast<int>(text.size()) != digits)) return false;
  if (text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

// "YYYY-MM-DDTHH:MM:SS.cc", with or without a UTC offset ("+02:00", "-05:30", "Z") after it,
// as hundredths since 1 January 1970 of its own time and of UTC.
bool readTime(std::string_view text, RecordedSample& sample) {
  if (text.size() < 22) return false;
  const std::string_view offset = text.substr(22);
  text = text.substr(0, 22);
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != '.')
    return false;
  int offsetMinutes = 0;
  sample.hasOffset = !offset.empty();
  if (offset == "Z") {
    offsetMinutes = 0;
  } else if (!offset.empty()) {
    int hours = 0, minutes = 0;
    if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':' ||
        !readWhole(offset.substr(1, 2), hours, 2) || !readWhole(offset.substr(4, 2), minutes, 2) ||
        hours > 23 || minutes > 59)
      return false;
    offsetMinutes = (offset[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  std::int64_t& hundredths = sample.hundredths;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, cents = 0;
  if (!readWhole(text.substr(0, 4), year, 4) || !readWhole(text.substr(5, 2), month, 2) ||
      !readWhole(text.substr(8, 2), day, 2) || !readWhole(text.substr(11, 2), hour, 2) ||
      !readWhole(text.substr(14, 2), minute, 2) || !readWhole(text.substr(17, 2), second, 2) ||
      !readWhole(text.substr(20, 2), cents, 2))
    return false;
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return false;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  hundredths = ((days * 24 + hour) * 60 + minute) * 6000 + second * 100 + cents;
  sample.utcHundredths = hundredths - std::int64_t{offsetMinutes} * 6000;
  return true;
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

bool RecordingLineChecker::take(std::string_view line, RecordedLine& out, bool& isSample,
                                std::string& error) {
  ++lineNo_;
  isSample = false;
  skipped_ = false;
  // A recording that went through a tool of another system may end its lines in CR LF.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // A line of the recorder holds some 220 bytes; the limit keeps the quote in a message short.
  if (line.size() > kLongestRecordingLine)
    return fail("länger als " + std::to_string(kLongestRecordingLine) + " Zeichen", error);
  if (lineNo_ == 1) {
    const std::string_view header = kRecordHeader.substr(0, kRecordHeader.size() - 1);
    if (line != header)
      return fail("keine Kopfzeile einer Aufzeichnung (" + std::string(header) + ")", error);
    return true;
  }
  std::string_view fields[kColumns];
  int count = 0;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    if (count < kColumns) fields[count] = line.substr(start, comma - start);
    ++count;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // A line cut short by a crash, which the recorder ended when it appended again: too few
  // columns, or a last value cut inside. It held at most the one sample being written; the
  // reader says so and goes on.
  const auto cutShort = [&](const std::string& why) {
    skipped_ = true;
    error = "Zeile " + std::to_string(lineNo_) + ": " + why + ", abgeschnittene Zeile übersprungen";
    return true;
  };
  if (count < kColumns)
    return cutShort(std::to_string(count) + " Spalten statt " + std::to_string(kColumns));
  if (count != kColumns)
    return fail(std::to_string(count) + " Spalten statt " + std::to_string(kColumns), error);
  RecordedSample sample;
  if (!readTime(fields[0], sample))
    return fail("Zeit '" + std::string(fields[0]) + "' ist keine Zeit JJJJ-MM-TTTHH:MM:SS.cc",
                error);
  int pass = 0, number = 0;
  // The pass counter is the system's 16-bit one: after 32767 passes it goes on at -32768.
  const bool negative = fields[1].size() > 1 && fields[1][0] == '-';
  if (!readWhole(fields[1].substr(negative ? 1 : 0), pass) || pass > (negative ? 32768 : 32767) ||
      (negative && pass == 0))
    return fail("Dg '" + std::string(fields[1]) + "' ist keine Zahl von -32768 bis 32767", error);
  if (negative) pass = -pass;
  if (!readWhole(fields[2], number) || number < 0 || number > 32767)
    return fail("Nr '" + std::string(fields[2]) + "' ist keine Zahl von 0 bis 32767", error);
  sample.pass = static_cast<std::int16_t>(pass);
  sample.number = static_cast<std::int16_t>(number);
  if (number != 0) {
    if (!haveSample_ || before_.number != number - 1)
      return fail("Nr " + std::to_string(number) + " folgt nicht auf die Nr davor", error);
    // With their offsets, the times are compared on UTC: the hour that the change to winter
    // time repeats does not go back.
    const bool onUtc = sample.hasOffset && before_.hasOffset;
    if ((onUtc ? sample.utcHundredths < before_.utcHundredths
               : sample.hundredths < before_.hundredths))
      return fail("die Zeit geht zurück", error);
  }
  int channels = 0;
  for (int c = 0; c < kValueColumns; ++c) {
    const std::string_view field = fields[3 + c];
    out.quarters[static_cast<std::size_t>(c)] = hosts::RecordedConversions::kNotRecorded;
    if (field.empty()) continue;
    // Named only in a message: a day of unit "s" has millions of values.
    const auto name = [c] { return "Kanal" + std::to_string(c + 1); };
    if (channels != c) return fail(name() + " hat einen Wert nach einem leeren Kanal", error);
    double volts = 0;
    const auto [last, ec] = std::from_chars(field.data(), field.data() + field.size(), volts);
    // The last column is where a cut line of eight channels ends.
    const auto bad = [&](const std::string& why) {
      return c == kValueColumns - 1 ? cutShort(why) : fail(why, error);
    };
    if (ec != std::errc{} || last != field.data() + field.size())
      return bad(name() + " '" + std::string(field) + "' ist keine Zahl");
    if (!(volts >= 0.0 && volts <= kMostVolts))
      return bad(name() + " " + std::string(field) + " liegt nicht in 0 ... 5.0049 V");
    const int q = quarterCountsOf(volts);
    if (q < 0)
      return bad(name() + " " + std::string(field) +
                 " ist kein Wert des Wandlers (Viertel von 5 V / 1023)");
    out.quarters[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(q);
    channels = c + 1;
  }
  if (channels == 0) return fail("kein Kanal hat einen Wert", error);
  out.sample = sample;
  out.channels = channels;
  before_ = sample;
  haveSample_ = true;
  isSample = true;
  return true;
}

bool RecordingLineChecker::finish(std::string& error) {
  if (lineNo_ == 0) {
    lineNo_ = 1;
    return fail("leere Datei, keine Kopfzeile einer Aufzeichnung", error);
  }
  return true;
}

namespace {

// Gives every sample read so far `channels` values, the new ones not recorded.
void widen(hosts::RecordedConversions& conversions, int channels) {
  std::vector<std::uint16_t>& q = conversions.quarters;
  const auto from = static_cast<std::size_t>(conversions.channels);
  const auto to = static_cast<std::size_t>(channels);
  const std::size_t samples = q.size() / from;
  q.resize(samples * to, hosts::RecordedConversions::kNotRecorded);
  // From the back: every value moves to a place at or after its own.
  for (std::size_t s = samples; s-- > 0;) {
    for (std::size_t c = to; c-- > 0;)
      q[s * to + c] = c < from ? q[s * from + c] : hosts::RecordedConversions::kNotRecorded;
  }
  conversions.channels = channels;
}

// Feeds the lines of the file `path` to `take(line)` and then `finish()` of a RecordingLineChecker;
// `error` then begins with the file's name.
template <typename Take>
bool forEachLineOfFile(const std::string& path, LineFile& file, RecordingLineChecker& checker,
                       Take take, std::string& error) {
  std::string_view line;
  for (;;) {
    switch (file.next(line, kLongestRecordingLine)) {
      case LineFile::Next::Line:
        if (!take(line)) {
          error = path + ", " + error;
          return false;
        }
        continue;
      case LineFile::Next::TooLong:
        error = path + ", Zeile " + std::to_string(checker.lineNo() + 1) + ": länger als " +
                std::to_string(kLongestRecordingLine) + " Zeichen";
        return false;
      case LineFile::Next::Failed:
        error = "Aufzeichnung " + path + " lässt sich nicht lesen: " + fileErrorText(file.error());
        return false;
      case LineFile::Next::End:
        if (!checker.finish(error)) {
          error = path + ", " + error;
          return false;
        }
        return true;
    }
  }
}

}  // namespace

bool readRecording(std::string_view text, Recording& out, std::string& error) {
  out = Recording{};
  RecordingLineChecker checker;
  RecordedLine read;
  bool isSample = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    if (!checker.take(text.substr(pos, end - pos), read, isSample, error)) return false;
    pos = end + 1;
    if (checker.skipped()) out.skipped.push_back(error);
    if (!isSample) continue;
    if (read.channels > out.conversions.channels) widen(out.conversions, read.channels);
    out.conversions.quarters.insert(out.conversions.quarters.end(), read.quarters.begin(),
                                    read.quarters.begin() + out.conversions.channels);
    out.samples.push_back(read.sample);
  }
  return checker.finish(error);
}

bool outlineRecordingFile(const std::string& path, RecordingOutline& out, std::string& error) {
  out = RecordingOutline{};
  LineFile file;
  if (const int code = file.open(path); code != 0) {
    error = "Aufzeichnung " + path + " lässt sich nicht lesen: " + fileErrorText(code);
    return false;
  }
  RecordingLineChecker checker;
  RecordedLine read;
  const bool keep = !file.readsAgain();
  if (keep) {
    if (const int code = out.kept.create(); code != 0) {
      error = "Aufzeichnung " + path +
              ": keine Zwischendatei für die Zeilen aus der Leitung: " + fileErrorText(code);
      return false;
    }
  }
  int keptError = 0;
  const auto take = [&](std::string_view line) {
    bool isSample = false;
    std::string why;
    if (!checker.take(line, read, isSample, why)) {
      error = why;
      return false;
    }
    if (checker.skipped()) out.skipped.push_back(path + ", " + why);
    if (keep && keptError == 0) {
      keptError = out.kept.append(line);
      if (keptError == 0) keptError = out.kept.append("\n");
    }
    if (!isSample) return true;
    if (read.sample.number == 0 && read.sample.pass != 0) {
      out.lastRunStart = out.samples;
      out.lastRunFirst = read.sample;
      out.lastRunContinuous = false;
    } else if (out.samples == 0) {
      out.lastRunFirst = read.sample;
    }
    if (read.sample.pass == 0) out.lastRunContinuous = true;
    ++out.samples;
    return true;
  };
  if (!forEachLineOfFile(path, file, checker, take, error)) return false;
  if (keep && keptError == 0) keptError = out.kept.flush();
  if (keptError != 0) {
    error = "Aufzeichnung " + path +
            ": die Zwischendatei für die Zeilen aus der Leitung nimmt "
            "nichts mehr: " +
            fileErrorText(keptError);
    return false;
  }
  return true;
}

bool RecordingStream::open(const std::string& path, RecordingOutline& outline, std::size_t first,
                           std::string& error) {
  path_ = path;
  first_ = first;
  outlined_ = outline.samples;
  if (outline.kept.open()) {
    if (const int code = file_.adopt(outline.kept.release()); code != 0) {
      error = "Aufzeichnung " + path + " lässt sich nicht lesen: " + fileErrorText(code);
      return false;
    }
    return true;
  }
  if (const int code = file_.open(path); code != 0) {
    error = "Aufzeichnung " + path + " lässt sich nicht lesen: " + fileErrorText(code);
    return false;
  }
  return true;
}

bool RecordingStream::readOne() {
  // Only the samples the outline checked: a file that grows meanwhile (the recording of this
  // very run appended to it) does not feed the replay its own samples back.
  if (ended_ || read_ >= outlined_) return false;
  RecordedLine read;
  bool got = false;
  const auto take = [&](std::string_view line) {
    bool isSample = false;
    std::string why;  // a line skipped was told by the outline
    if (!checker_.take(line, read, isSample, why)) {
      error_ = why;
      return false;
    }
    if (isSample && read_++ >= first_) got = true;
    return true;
  };
  while (!got) {
    // One line at a time through the same checks as the outline.
    std::string_view line;
    const LineFile::Next next = file_.next(line, kLongestRecordingLine);
    if (next == LineFile::Next::Line) {
      if (!take(line)) {
        error_ = path_ + ", " + error_;
        ended_ = true;
        return false;
      }
      continue;
    }
    if (next == LineFile::Next::TooLong)
      error_ = path_ + ", Zeile " + std::to_string(checker_.lineNo() + 1) + ": länger als " +
               std::to_string(kLongestRecordingLine) + " Zeichen";
    else if (next == LineFile::Next::Failed)
      error_ = "Aufzeichnung " + path_ + " lässt sich nicht lesen: " + fileErrorText(file_.error());
    else
      error_ = path_ + ": nach " + std::to_string(read_) + " von " + std::to_string(outlined_) +
               " Messungen zu Ende, die Datei wurde während des Abspielens gekürzt";
    ended_ = true;
    return false;
  }
  if (count_ == window_.size()) {
    ++base_;
    --count_;
  }
  window_[(base_ + count_) % window_.size()] = read;
  ++count_;
  return true;
}

const RecordedLine* RecordingStream::lineAt(std::size_t index) {
  if (index < base_) return nullptr;
  while (index >= base_ + count_) {
    if (!readOne()) return nullptr;
  }
  return &window_[index % window_.size()];
}

const RecordedSample* RecordingStream::sampleAt(std::size_t index) {
  const RecordedLine* line = lineAt(index);
  return line ? &line->sample : nullptr;
}

hosts::SampleConversions RecordingStream::conversionsOf(std::size_t index) {
  const RecordedLine* line = lineAt(index);
  if (!line) return {};
  return {line->quarters.data(), line->channels};
}

std::size_t lastRunStart(const Recording& recording) {
  for (std::size_t i = recording.samples.size(); i-- > 0;) {
    if (recording.samples[i].number == 0 && recording.samples[i].pass != 0) return i;
  }
  return 0;
}

platform::ClockTime timeOfDayOf(const RecordedSample& sample) {
  const std::int64_t perDay = platform::kHundredthsPerDay;
  return platform::clockTimeOf(
      static_cast<std::uint32_t>(((sample.hundredths % perDay) + perDay) % perDay));
}

platform::CalendarDate dateOf(const RecordedSample& sample) {
  const std::int64_t perDay = platform::kHundredthsPerDay;
  std::int64_t days = sample.hundredths / perDay;
  if (sample.hundredths % perDay < 0) --days;
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
  return {static_cast<std::uint16_t>(static_cast<int>(date.year())),
          static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
          static_cast<std::uint8_t>(static_cast<unsigned>(date.day()))};
}

}  // namespace app
