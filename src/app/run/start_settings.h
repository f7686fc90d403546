// --options FILE: start settings from an options file instead of the compiled-in defaults.
#pragma once

#include <string>
#include <string_view>

#include "records/settings.h"

namespace app {

// The most bytes an options file may hold (the form's save holds some 200).
inline constexpr std::size_t kMostOptionsBytes = 65536;

// Settings read from an options file before any screen, and given to the system once it has
// set its defaults (before it draws its first screen).
class StartSettings {
 public:
  StartSettings() = default;
  StartSettings(const StartSettings&) = delete;
  StartSettings& operator=(const StartSettings&) = delete;
  ~StartSettings();  // stops observing

  // Reads the options file `path` (the form's save: "Optionen Orvenka V1.003", then one value
  // a line as kSettingsFileLines has them, CP437, CR LF or LF) into the settings the form
  // would have produced from the same entries, starting from the defaults: each line is taken
  // by its row (takeOptionFileLine). Returns false with `error` naming the file, the line and
  // the field when the file is missing, its first line is wrong, a line is missing or has no
  // line end (a file cut while written), a value fails its test, or more lines follow the
  // last field.
  bool load(const std::string& path, std::string& error);
  // The same for the bytes `text` of a file named `name`.
  bool loadText(std::string_view name, std::string_view text, std::string& error);
  bool loaded() const { return loaded_; }
  const Settings& settingsLoaded() const { return settings_; }

  // From now on gives the system the loaded settings at its start (nothing when none were
  // loaded).
  void install();
  // Gives the loaded settings to the system's records now.
  void apply() const;

 private:
  Settings settings_;
  bool loaded_ = false;
  bool installed_ = false;
};

}  // namespace app
