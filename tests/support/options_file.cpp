// Options files through the program's writer, with the system's records put back after it.
#include "support/options_file.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "files/settings_files.h"
#include "records/settings.h"

namespace testing_support {

Settings defaultSettings() {
  Settings s;
  setSettingsDefaults(s);
  return s;
}

void writeOptionsFileOf(const std::filesystem::path& path, const Settings& s) {
  const Settings keptSettings = settings;
  const auto keptVersion = versionText;
  settings = s;
  versionText = kVersionText;
  struct PutBack {
    const Settings& s;
    const platform::BoundedText<8>& version;
    ~PutBack() {
      settings = s;
      versionText = version;
    }
  } putBack{keptSettings, keptVersion};
  writeOptionsFileTo(path.string());
}

std::string optionsFileTextOf(const Settings& s) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("orvenka-options-" + std::to_string(::getpid()) + ".opt");
  writeOptionsFileOf(path, s);
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return text;
}

}  // namespace testing_support
