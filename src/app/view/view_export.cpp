// Writing the view as a PNG, with or without a screen.
#include "app/view/view_export.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/common/report_error.h"
#include "app/recording/recording_sidecar.h"
#include "app/view/view_drawing.h"
#include "app/view/view_state.h"
#include "hosts/headless/headless_host.h"
#include "platform/halt.h"
#include "platform/monitor_image.h"

namespace app::view {

namespace {

bool digits(std::string_view s, std::size_t at, std::size_t n, int& v) {
  if (at + n > s.size()) return false;
  v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  return true;
}

// "HH:MM[:SS[.cc]]" as hundredths of the day; false for anything else.
bool timeOfDay(std::string_view s, std::int64_t& out) {
  int h = 0, m = 0, sec = 0, c = 0;
  if (!digits(s, 0, 2, h) || s.size() < 5 || s[2] != ':' || !digits(s, 3, 2, m)) return false;
  if (s.size() > 5 && (s[5] != ':' || !digits(s, 6, 2, sec))) return false;
  if (s.size() > 8 && (s[8] != '.' || s.size() != 11 || !digits(s, 9, 2, c))) return false;
  if (s.size() != 5 && s.size() != 8 && s.size() != 11) return false;
  if (h > 23 || m > 59 || sec > 59) return false;
  out = ((h * 60 + m) * 60 + sec) * 100 + c;
  return true;
}

// TIME of --from and --to, in the recording's local time: "JJJJ-MM-TTTHH:MM[:SS[.cc]]" (or a
// blank for the T), or "HH:MM[:SS[.cc]]" on the first day at or after the recording's start.
bool readTimeOption(const ViewRecording& rec, std::string_view s, std::int64_t& out) {
  constexpr std::int64_t kDay = 8640000;
  const std::int64_t shift = std::int64_t{rec.offsetAt(0)} * 6000;
  const std::int64_t firstLocal = rec.times.front() + shift;
  std::int64_t ofDay = 0;
  if (s.size() >= 16 && s[4] == '-' && s[7] == '-' && (s[10] == 'T' || s[10] == ' ')) {
    int y = 0, mo = 0, d = 0;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d)) return false;
    if (!timeOfDay(s.substr(11), ofDay)) return false;
    const std::chrono::year_month_day date{std::chrono::year(y),
                                           std::chrono::month(static_cast<unsigned>(mo)),
                                           std::chrono::day(static_cast<unsigned>(d))};
    if (!date.ok()) return false;
    out = std::chrono::sys_days(date).time_since_epoch().count() * kDay + ofDay - shift;
    return true;
  }
  if (!timeOfDay(s, ofDay)) return false;
  std::int64_t day = firstLocal / kDay * kDay;
  if (day + ofDay < firstLocal) day += kDay;
  out = day + ofDay - shift;
  return true;
}

}  // namespace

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
  for (const std::string& input : viewInputs(r.recording, r.options)) {
    if (sameFile(r.picture, input)) {
      reportError("--png: das Bild " + r.picture + " ist " + input +
                  ", das Bild würde es überschreiben");
      return 2;
    }
  }
  ViewData d;
  std::string error;
  if (!loadViewStyle(r.recording, r.options, d.style, error)) {
    reportError((r.options.empty() ? "" : "--options: ") + error);
    return 2;
  }
  LoadOptions load;
  load.takeUnfinished = true;
  load.progress = progressOnTerminal(r.recording);
  if (!loadRecording(r.recording, d.rec, error, load)) {
    reportError(error);
    return 2;
  }
  if (!d.rec.indexNote.empty()) reportError(d.rec.indexNote);
  for (const std::string& w : d.rec.warnings)
    reportError(r.recording + ", " + w);
  if (d.rec.skipped > d.rec.warnings.size())
    reportError(r.recording + ": " + std::to_string(d.rec.skipped - d.rec.warnings.size()) +
                " weitere beschädigte Zeilen übersprungen");
  d.pyramid.build(d.rec);
  d.gapLimit = gapLimitOf(d.rec);
  Canvas canvas(r.width, r.height);
  const Layout layout = layoutOf(r.width, r.height);
  ViewState v;
  showWhole(d, v, layout.columns());
  std::int64_t from = v.from, to = v.from + v.span;
  if (!r.from.empty() && !readTimeOption(d.rec, r.from, from)) {
    reportError("Option --from: keine Zeit (JJJJ-MM-TTTHH:MM[:SS[.cc]] oder HH:MM[:SS[.cc]]) '" +
                r.from + "'");
    return 2;
  }
  if (!r.to.empty() && !readTimeOption(d.rec, r.to, to)) {
    reportError("Option --to: keine Zeit (JJJJ-MM-TTTHH:MM[:SS[.cc]] oder HH:MM[:SS[.cc]]) '" +
                r.to + "'");
    return 2;
  }
  if (to <= from) {
    reportError("Option --to: die Zeit liegt nicht nach der von --from");
    return 2;
  }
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
