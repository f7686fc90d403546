// Start settings from an options file: each line taken by its row of the options form.
#include "app/start_settings.h"

#include <cerrno>

#include "app/observers.h"
#include "app/read_file.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "ui_text/option_rows.h"

namespace app {

namespace {

// The options file holds the form's first fourteen fields, Dateiname to Bezeichnung
// Meßobjekt, one a line after its first; "Messung fortlaufend" is not in it.
constexpr std::size_t kFileFields = 14;

// A row's name for messages: its prompt up to the blanks, colon or bracket behind the name.
std::string fieldName(const OptionRow& r);

// The defaults need a clock for their pause; before any host exists, this one stands in.
class StillHost final : public platform::Host {
 public:
  platform::ClockTime timeOfDay() override { return {}; }
  std::int64_t elapsedMs() override { return 0; }
  void delayMs(unsigned) override {}
  platform::CalendarDate dateOf(const platform::ClockTime&) override { return {}; }
  void pollInput() override {}
  void waitForKeyOrTime(const platform::ClockTime&) override {}
  void waitForKey() override {}
  bool graphicsAvailable() override { return false; }
};

void applyStartSettings(void* start) {
  static_cast<StartSettings*>(start)->apply();
}

// The UTF-8 text of CP437 `line`, for messages; a line longer than any field is cut.
std::string utf8Of(std::string_view line) {
  constexpr std::size_t kMostQuoted = 80;
  std::string text;
  for (char c : line.substr(0, kMostQuoted)) {
    char utf8[4];
    const std::size_t n =
        platform::appendCp437AsUtf8(std::string_view(&c, 1), std::span(utf8, sizeof utf8), 0);
    text.append(utf8, n);
  }
  if (line.size() > kMostQuoted) text += "…";
  return text;
}

std::string fieldName(const OptionRow& r) {
  std::string_view name = r.prompt;
  const std::size_t end = name.find_first_of(":(");
  name = name.substr(0, end);
  while (!name.empty() && name.back() == ' ')
    name.remove_suffix(1);
  return utf8Of(name);
}

}  // namespace

StartSettings::~StartSettings() {
  if (installed_) removeStartObserver(this);
}

bool StartSettings::load(const std::string& path, std::string& error) {
  // The form's save is some 200 bytes; a bound keeps a device without end (/dev/zero) out.
  std::string text;
  const int code = readWholeFile(path, text, kMostOptionsBytes);
  if (code == EFBIG) {
    error = "Optionsdatei " + path + " ist länger als " + std::to_string(kMostOptionsBytes) +
            " Bytes, keine Optionsdatei";
    return false;
  }
  if (code == ENOENT) {
    error = "Optionsdatei " + path + " lässt sich nicht lesen";
    return false;
  }
  if (code != 0) {
    error = "Optionsdatei " + path + " lässt sich nicht lesen: " + fileErrorText(code);
    return false;
  }
  return loadText(path, text, error);
}

bool StartSettings::loadText(std::string_view name, std::string_view text, std::string& error) {
  loaded_ = false;
  // The rows test and store into the system's records, starting from the defaults as the
  // form does at start; what stood there before comes back afterwards.
  const Settings before = settings;
  platform::Machine& m = platform::machine();
  platform::Host* const host = m.host;
  StillHost still;
  if (!host) m.host = &still;
  setDefaults();
  m.host = host;

  std::size_t pos = 0;
  std::size_t lineNo = 0;
  const auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    ++lineNo;
    return true;
  };
  const auto fail = [&](const std::string& why) {
    error = "Optionsdatei " + std::string(name) + ", Zeile " + std::to_string(lineNo) + ": " + why;
    settings = before;
    return false;
  };
  std::string_view line;
  constexpr std::string_view kFirstLine = "Optionen Orvenka V1.003";
  if (!nextLine(line)) {
    lineNo = 1;
    return fail("leer, erwartet \"" + std::string(kFirstLine) + "\"");
  }
  if (line != kFirstLine)
    return fail("erwartet \"" + std::string(kFirstLine) + "\", steht \"" + utf8Of(line) + "\"");
  const std::span<const OptionRow> rows = optionRows();
  for (std::size_t index = 0; index < kFileFields && index < rows.size(); ++index) {
    const std::string field = fieldName(rows[index]);
    if (!nextLine(line)) {
      ++lineNo;
      return fail(field + " fehlt");
    }
    std::string_view entry = line;
    if (index == 0) {
      // The file holds the data file's name; the form takes it without ".dat".
      constexpr std::string_view kDat = ".dat";
      if (entry.size() < kDat.size() || entry.substr(entry.size() - kDat.size()) != kDat)
        return fail(field + " \"" + utf8Of(line) + "\" endet nicht auf .dat");
      entry.remove_suffix(kDat.size());
    }
    // The row's own test, store and after-step, as the form takes a typed line.
    if (!takeOptionEntry(static_cast<int>(index), entry))
      return fail(field + " \"" + utf8Of(line) + "\" besteht die Prüfung des Formulars nicht");
  }
  settings_ = settings;
  settings = before;
  loaded_ = true;
  return true;
}

void StartSettings::install() {
  if (installed_) return;
  installed_ = true;
  addStartObserver(&applyStartSettings, this);
}

void StartSettings::apply() const {
  if (!loaded_) return;
  // The loaded settings grew from the defaults the system has just set, so they are the
  // whole record as the form would leave it.
  settings = settings_;
}

}  // namespace app
