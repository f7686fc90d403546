// Reading a recording: the header, then one sample a line, each field checked.
#include "app/recording/recording_reader.h"

#include <chrono>
#include <utility>

#include "app/common/read_file.h"

namespace app {

static_assert(kNotRecordedValue == hosts::RecordedConversions::kNotRecorded);

bool RecordingLineChecker::take(std::string_view line, RecordedLine& out, bool& isSample,
                                std::string& error) {
  ++lineNo_;
  isSample = false;
  skipped_ = false;
  newSegment_ = false;
  if (lineNo_ == 1) {
    if (line.size() > kLongestRecordingLine)
      return fail(LineVerdict::of(LineFault::TooLong), error);
    if (!isRecordHeader(line)) {
      error = noHeaderMessage();
      return false;
    }
    return true;
  }
  LineVerdict verdict = readRecordLine(line, out);
  // A line cut short by a crash held at most the one sample being written; the reader says so
  // and goes on.
  if (verdict.cutShort) {
    skipped_ = true;
    error = skippedLineMessage(lineNo_, verdict);
    return true;
  }
  if (!verdict.ok()) return fail(verdict, error);
  const RecordedSample& sample = out.sample;
  // The first sample may stand within a run: an excerpt of a recording keeps its numbers, and
  // a day's file, or a numbered one, goes on with the run of the file before it.
  if (sample.number != 0 && haveSample_) {
    if (before_.number != sample.number - 1) {
      verdict.fault = LineFault::NumberOrder;
      verdict.number = sample.number;
      return fail(verdict, error);
    }
    // With their offsets, the times are compared on UTC: the hour that the change to winter
    // time repeats does not go back.
    const bool onUtc = sample.hasOffset && before_.hasOffset;
    if ((onUtc ? sample.utcHundredths < before_.utcHundredths
               : sample.hundredths < before_.hundredths)) {
      // The clock was set back during the run: the samples go on, in a segment of their own.
      verdict.fault = LineFault::TimeBack;
      newSegment_ = true;
      error = damagedLineMessage(lineNo_, verdict) + ", ein neuer Abschnitt beginnt";
    }
  }
  before_ = sample;
  haveSample_ = true;
  isSample = true;
  return true;
}

bool RecordingLineChecker::finish(std::string& error) {
  if (lineNo_ == 0) {
    lineNo_ = 1;
    error = emptyRecordingMessage();
    return false;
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
        error = path + ", " +
                damagedLineMessage(checker.lineNo() + 1, LineVerdict::of(LineFault::TooLong));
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
    if (checker.skipped() || checker.newSegment()) out.skipped.push_back(error);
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
    if (checker.skipped() || checker.newSegment()) out.skipped.push_back(path + ", " + why);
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
      error_ = path_ + ", " +
               damagedLineMessage(checker_.lineNo() + 1, LineVerdict::of(LineFault::TooLong));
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
