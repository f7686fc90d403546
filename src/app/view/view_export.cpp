// Writing the view as a PNG, with or without a screen.
#include "app/view/view_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/common/read_file.h"
#include "app/common/report_error.h"
#include "app/recording/recording_format.h"
#include "app/recording/recording_sidecar.h"
#include "app/view/excursions.h"
#include "app/view/time_text.h"
#include "app/view/view_drawing.h"
#include "app/view/view_state.h"
#include "hosts/headless/headless_host.h"
#include "platform/halt.h"
#include "platform/monitor_image.h"
#include "platform/write_all.h"

namespace app::view {

namespace {

// TIME of --from and --to, in the recording's local time: "JJJJ-MM-TTTHH:MM[:SS[.cc]]" (or a
// blank for the T), or "HH:MM[:SS[.cc]]" on the first day at or after the recording's start,
// each in the zone's offset of its own date and hour (view_state.h: timeOfLocal), or in the
// offset given after it ("+01:00", "-05:00", "Z").
bool readTimeOption(const ViewRecording& rec, std::string_view s, std::int64_t& out) {
  bool givenOffset = false;
  int offsetMinutes = 0;
  if (!s.empty() && s.back() == 'Z') {
    givenOffset = true;
    s.remove_suffix(1);
  } else if (s.size() > 6 && (s[s.size() - 6] == '+' || s[s.size() - 6] == '-') &&
             s[s.size() - 3] == ':') {
    int h = 0, m = 0;
    if (!readDigits(s, s.size() - 5, 2, h) || !readDigits(s, s.size() - 2, 2, m) || h > 23 ||
        m > 59)
      return false;
    offsetMinutes = (s[s.size() - 6] == '-' ? -1 : 1) * (h * 60 + m);
    givenOffset = true;
    s.remove_suffix(6);
  }
  const auto toTime = [&](std::int64_t local) {
    return givenOffset ? local - std::int64_t{offsetMinutes} * 6000 : timeOfLocal(rec, local);
  };
  std::int64_t ofDay = 0;
  if (s.size() >= 16 && s[4] == '-' && s[7] == '-' && (s[10] == 'T' || s[10] == ' ')) {
    int y = 0, mo = 0, d = 0;
    std::int64_t day = 0;
    if (!readDigits(s, 0, 4, y) || !readDigits(s, 5, 2, mo) || !readDigits(s, 8, 2, d) ||
        !readTimeOfDay(s.substr(11), ofDay) || !readDay(y, mo, d, day))
      return false;
    out = toTime(day + ofDay);
    return true;
  }
  if (!readTimeOfDay(s, ofDay)) return false;
  const std::int64_t firstLocal = rec.localAt(0);
  std::int64_t day = firstLocal / kHundredthsPerDay * kHundredthsPerDay;
  if (day + ofDay < firstLocal) day += kHundredthsPerDay;
  out = toTime(day + ofDay);
  return true;
}

constexpr const char* kTimeForms =
    "(JJJJ-MM-TTTHH:MM[:SS[.cc]] oder HH:MM[:SS[.cc]], danach wahlweise +HH:MM oder Z)";

// --from and --to of the recording `rec` into [from, to) (both kept where not given); false
// after the message, which names the option at fault.
bool readRangeOptions(const ViewRecording& rec, const std::string& fromText,
                      const std::string& toText, std::int64_t& from, std::int64_t& to) {
  if (!fromText.empty() && !readTimeOption(rec, fromText, from)) {
    reportError(std::string("Option --from: keine Zeit ") + kTimeForms + " '" + fromText + "'");
    return false;
  }
  if (!toText.empty() && !readTimeOption(rec, toText, to)) {
    reportError(std::string("Option --to: keine Zeit ") + kTimeForms + " '" + toText + "'");
    return false;
  }
  const std::int64_t first = rec.times.front(), last = rec.times.back();
  if (!fromText.empty() && from > last) {
    reportError("Option --from: die Zeit liegt nach dem Ende der Aufzeichnung (" +
                dateTimeText(rec.localAt(rec.size() - 1)) + ") '" + fromText + "'");
    return false;
  }
  if (!toText.empty() && to <= first) {
    reportError("Option --to: die Zeit liegt nicht nach dem Anfang der Aufzeichnung (" +
                dateTimeText(rec.localAt(0)) + ") '" + toText + "'");
    return false;
  }
  if (to <= from) {
    reportError(toText.empty()
                    ? "Option --from: die Zeit liegt nicht vor dem Ende der Ansicht '" + fromText +
                          "'"
                    : "Option --to: die Zeit liegt nicht nach der von --from '" + toText + "'");
    return false;
  }
  return true;
}

// A file made anew for writing: never one that exists, never through a link.
int createNew(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// Sample `k` of the recording as the recorder had it: Dg and Nr as recorded.
Sample sampleOf(const ViewRecording& rec, std::size_t k) {
  constexpr std::int64_t kDay = 8640000;
  Sample s;
  const int offset = rec.offsetAt(k);
  const std::int64_t local = rec.localAt(k);
  std::int64_t days = local / kDay, rest = local % kDay;
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
  s.instant.date = {static_cast<std::uint16_t>(static_cast<int>(date.year())),
                    static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
                    static_cast<std::uint8_t>(static_cast<unsigned>(date.day()))};
  s.instant.time = {
      static_cast<std::uint16_t>(rest / 360000), static_cast<std::uint16_t>(rest / 6000 % 60),
      static_cast<std::uint16_t>(rest / 100 % 60), static_cast<std::uint16_t>(rest % 100)};
  s.instant.hasOffset = rec.hasOffset;
  s.instant.offsetMinutes = offset;
  s.runOn = true;
  s.pass = rec.index->changeAt(k).pass;
  s.number = rec.index->numberAt(k);
  for (int c = 0; c < rec.channels; ++c) {
    const std::uint16_t q = rec.value(k, c);
    if (q == kNoValue) break;
    s.channelCount = c + 1;
    s.values[static_cast<std::size_t>(c) + 1] = voltsOf(q);
  }
  return s;
}

int writeLines(const ViewRecording& rec, const SampleRange& range, int fd) {
  std::vector<char> buffer(std::size_t{1} << 16);
  std::size_t used = kRecordHeader.size();
  std::copy(kRecordHeader.begin(), kRecordHeader.end(), buffer.begin());
  for (std::size_t k = range.first; k < range.end; ++k) {
    if (buffer.size() - used < kRecordLineCapacity) {
      if (const int e = platform::writeAll(fd, buffer.data(), used); e != 0) return e;
      used = 0;
    }
    char* end =
        putRecordLine(buffer.data() + used, buffer.data() + buffer.size(), sampleOf(rec, k));
    used = static_cast<std::size_t>(end - buffer.data());
  }
  return platform::writeAll(fd, buffer.data(), used);
}

// The recording files of a request (patterns expanded), the inputs no output may take the
// place of; false after the message.
bool filesOf(const std::string& first, const std::vector<std::string>& more,
             const std::string& options, std::vector<std::string>& files,
             std::vector<std::string>& inputs) {
  std::vector<std::string> names{first};
  names.insert(names.end(), more.begin(), more.end());
  std::string error;
  if (!expandRecordingNames(names, files, error)) {
    reportError(error);
    return false;
  }
  inputs.clear();
  for (const std::string& file : files) {
    for (const std::string& input : viewInputs(file, options))
      inputs.push_back(input);
  }
  return true;
}

// The recordings and their look for an export without a display; false after the message.
bool loadForExport(const std::vector<std::string>& files, const std::string& options, ViewData& d) {
  std::string error;
  if (!loadViewStyle(files.front(), options, d.style, error)) {
    reportError((options.empty() ? "" : "--options: ") + error);
    return false;
  }
  LoadOptions load;
  load.takeUnfinished = true;
  load.progress = progressOnTerminal();
  const auto tell = [](const ViewRecording& part) {
    if (!part.indexNote.empty()) reportError(part.indexNote);
    for (const std::string& w : part.warnings)
      reportError(part.path + ", " + w);
    if (part.skipped > part.warnings.size())
      reportError(part.path + ": " + std::to_string(part.skipped - part.warnings.size()) +
                  " weitere beschädigte Zeilen übersprungen");
  };
  if (!loadRecordings(files, d.rec, error, load, tell)) {
    reportError(error);
    return false;
  }
  d.pyramid.build(d.rec);
  d.gapLimit = gapLimitOf(d.rec);
  return true;
}

}  // namespace

int writeRange(const ViewData& d, const SampleRange& range, const std::string& path,
               std::string& failed) {
  // The settings first: a recording beside settings it was not taken with is worse than none.
  std::string settingsPath;
  if (!d.style.source.empty()) {
    std::string bytes;
    settingsPath = besideRecording(path, ".opt");
    failed = d.style.source;
    if (const int e = readWholeFile(d.style.source, bytes); e != 0) return e;
    failed = settingsPath;
    const int fd = createNew(settingsPath);
    if (fd < 0) return errno;
    int e = platform::writeAll(fd, bytes.data(), bytes.size());
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e != 0) {
      ::unlink(settingsPath.c_str());
      return e;
    }
  }
  failed = path;
  const int fd = createNew(path);
  int e = fd < 0 ? errno : writeLines(d.rec, range, fd);
  if (fd >= 0 && ::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) {
    if (fd >= 0) ::unlink(path.c_str());
    if (!settingsPath.empty()) ::unlink(settingsPath.c_str());
    return e;
  }
  failed.clear();
  return 0;
}

std::string exportRangeBeside(const ViewData& d, const SampleRange& range, std::string& name) {
  if (range.end <= range.first) return "keine Messung im Bereich";
  for (int n = 1;; ++n) {
    name = besideRecording(d.rec.path, ".bereich-" + std::to_string(n) + ".csv");
    std::error_code ec;
    if (std::filesystem::exists(name, ec) ||
        std::filesystem::exists(besideRecording(name, ".opt"), ec))
      continue;
    std::string failed;
    const int e = writeRange(d, range, name, failed);
    if (e == EEXIST) continue;  // made meanwhile by another
    if (e != 0) return "Bereich " + failed + ": " + fileErrorText(e);
    return {};
  }
}

int exportRange(const CsvRequest& r) {
  // Neither the range nor its settings may take the place of an input or a file beside the
  // recording, made yet or not.
  std::vector<std::string> files, inputs;
  if (!filesOf(r.recording, r.more, r.options, files, inputs)) return 2;
  for (const std::string& input : inputs) {
    for (const std::string& output : {r.csv, besideRecording(r.csv, ".opt")}) {
      if (sameFile(output, input)) {
        reportError("--csv: " + output + " ist " + input + ", der Auszug würde es überschreiben");
        return 2;
      }
    }
  }
  ViewData d;
  if (!loadForExport(files, r.options, d)) return 2;
  std::int64_t from = d.rec.times.front(), to = d.rec.times.back() + 1;
  if (!readRangeOptions(d.rec, r.from, r.to, from, to)) return 2;
  const SampleRange range{sampleFrom(d.rec, from), sampleFrom(d.rec, to)};
  if (range.end <= range.first) {
    reportError("Option --csv: keine Messung von --from bis vor --to");
    return 2;
  }
  std::string failed;
  const int e = writeRange(d, range, r.csv, failed);
  if (e == EEXIST || e == ELOOP) {
    reportError("--csv: " + failed +
                (e == EEXIST ? " besteht schon, sie bleibt, wie sie ist"
                             : " ist ein Verweis, er bleibt, wie er ist"));
    return 2;
  }
  if (e != 0) {
    const int dos = platform::dosWriteErrorFromErrno(e);
    reportError("Laufzeitfehler " + std::to_string(dos) + ": " +
                std::string(platform::dosErrorMeaning(dos)) + " (" + failed + ")");
    return dos;
  }
  return 0;
}

int writeCanvasPng(const Canvas& canvas, const std::string& path) {
  return hosts::writePalettePng(canvas.pixels.data(), canvas.width, canvas.height, path,
                                hosts::PngPlace::Replace);
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code unknown;
  if (std::filesystem::equivalent(a, b, unknown)) return true;
  const auto normal = [](const std::string& p) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(p, ec).lexically_normal();
    std::filesystem::path whole = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute : whole;
  };
  return normal(a) == normal(b);
}

std::vector<std::string> viewInputs(const std::string& recordingPath, const std::string& options) {
  std::vector<std::string> inputs{recordingPath, besideRecording(recordingPath, ".opt"),
                                  besideRecording(recordingPath, ".alarms.csv"),
                                  indexPathOf(recordingPath)};
  if (!options.empty()) inputs.push_back(options);
  return inputs;
}

int exportCanvasPng(const Canvas& canvas, const std::string& recordingPath,
                    const std::vector<std::string>& inputs, std::string& name) {
  for (int n = 1;; ++n) {
    name = besideRecording(recordingPath, ".ansicht-" + std::to_string(n) + ".png");
    bool input = false;
    for (const std::string& file : inputs)
      input = input || sameFile(name, file);
    if (input) continue;
    const int code = hosts::writePalettePng(canvas.pixels.data(), canvas.width, canvas.height, name,
                                            hosts::PngPlace::New);
    if (code != EEXIST) return code;
  }
}

int exportRecording(const PngRequest& r) {
  // The picture must not take the place of what it is drawn from, nor of the files beside the
  // recording, made yet or not.
  std::vector<std::string> files, inputs;
  if (!filesOf(r.recording, r.more, r.options, files, inputs)) return 2;
  for (const std::string& input : inputs) {
    if (sameFile(r.picture, input)) {
      reportError("--png: das Bild " + r.picture + " ist " + input +
                  ", das Bild würde es überschreiben");
      return 2;
    }
  }
  ViewData d;
  if (!loadForExport(files, r.options, d)) return 2;
  Canvas canvas(r.width, r.height);
  const Layout layout = layoutOf(r.width, r.height);
  ViewState v;
  showWhole(d, v, layout.columns());
  std::int64_t from = v.from, to = v.from + v.span;
  if (!readRangeOptions(d.rec, r.from, r.to, from, to)) return 2;
  v.from = from;
  v.span = std::max(to - from, kNarrowestSpan);
  v.cursor = layout.columns() / 2;
  drawView(d, v, canvas);
  if (const int code = writeCanvasPng(canvas, r.picture); code != 0) {
    const int dos = platform::dosWriteErrorFromErrno(code);
    reportError("Laufzeitfehler " + std::to_string(dos) + ": " +
                std::string(platform::dosErrorMeaning(dos)) + " (" + r.picture + ")");
    return dos;
  }
  return 0;
}

}  // namespace app::view
