// Options files for tests and benchmarks, written by the program's own writer from a Settings
// record: a setting added or moved changes them with the program.
#pragma once

#include <filesystem>
#include <string>

#include "records/settings.h"

namespace testing_support {

// The settings of a zero start (setSettingsDefaults), to change a field or two of.
Settings defaultSettings();

// Writes `s` as the options file `path` (an ASCII name) with writeOptionsFileTo, as the program
// saves its settings; the system's records are as they were afterwards.
void writeOptionsFileOf(const std::filesystem::path& path, const Settings& s);

// The bytes writeOptionsFileOf writes for `s`.
std::string optionsFileTextOf(const Settings& s);

}  // namespace testing_support
