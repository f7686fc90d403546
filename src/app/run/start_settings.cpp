// Start settings from an options file: each line taken by its row of the options form.
#include "app/run/start_settings.h"

#include <cerrno>

#include "app/common/observers.h"
#include "app/common/read_file.h"
#include "platform/cp437.h"
#include "platform/file_output.h"
#include "records/settings.h"
#include "records/settings_file.h"
#include "ui_text/option_rows.h"

namespace app {

namespace {

// A row's name for messages: its prompt up to the blanks, colon or bracket behind the name.
std::string fieldName(const OptionRow& r);

void applyStartSettings(void* start) {
  static_cast<StartSettings*>(start)->apply();
  // A save that a kill or a crash cut short left its temporary file beside the program's own
  // files: the start clears it (a save in progress never leaves one at an end the program
  // handles, which waits for it).
  removeLeftoverTemporary(settings.optionsFileName.view());
  removeLeftoverTemporary(settings.dataFileName.view());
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
  // The rows test and store into a record of their own, starting from the defaults as the
  // form does at start.
  Settings loading;
  setSettingsDefaults(loading);

  std::size_t pos = 0;
  std::size_t lineNo = 0;
  bool ended = true;  // the line read ended in a line end
  const auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    ++lineNo;
    return true;
  };
  const auto fail = [&](const std::string& why) {
    error = "Optionsdatei " + std::string(name) + ", Zeile " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // The form writes every line with its line end: a file without one was cut while written.
  constexpr std::string_view kCut = "ohne Zeilenende, die Datei ist abgeschnitten";
  std::string_view line;
  const std::string firstLine = std::string(kSettingsFileTitle) + "V1.003";
  if (!nextLine(line)) {
    lineNo = 1;
    return fail("leer, erwartet \"" + firstLine + "\"");
  }
  if (line != firstLine)
    return fail("erwartet \"" + firstLine + "\", steht \"" + utf8Of(line) + "\"");
  if (!ended) return fail(std::string(kCut));
  for (int fileLine = kFirstSettingsLine; fileLine <= kLastSettingsLine; ++fileLine) {
    const SettingsFileLine& held =
        kSettingsFileLines[static_cast<std::size_t>(fileLine - kFirstSettingsLine)];
    const OptionRow& row = *optionRowOfFileLine(fileLine);
    const std::string field = fieldName(row);
    if (!nextLine(line)) {
      ++lineNo;
      return fail(field + " fehlt");
    }
    if (!ended) return fail(field + " \"" + utf8Of(line) + "\" " + std::string(kCut));
    std::string_view entry = line;
    const std::string_view suffix = held.suffix;
    if (entry.size() < suffix.size() || entry.substr(entry.size() - suffix.size()) != suffix)
      return fail(field + " \"" + utf8Of(line) + "\" endet nicht auf " + std::string(suffix));
    entry.remove_suffix(suffix.size());
    if (!takeOptionFileLine(loading, fileLine, entry))
      return fail(field + " \"" + utf8Of(line) + "\" besteht die Prüfung des Formulars nicht");
  }
  // The form writes nothing after the last field: more is some other file.
  if (nextLine(line))
    return fail("mehr als die " + std::to_string(kLastSettingsLine) +
                " Zeilen einer Optionsdatei, steht \"" + utf8Of(line) + "\"");
  settings_ = loading;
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
