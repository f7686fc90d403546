// The settings beside a recording, written through the options file's own writer.
#include "app/recording/recording_sidecar.h"

#include "app/common/observers.h"
#include "app/recording/save_guard.h"
#include "files/settings_files.h"
#include "platform/cp437.h"
#include "platform/file_output.h"
#include "platform/halt.h"

namespace app {

namespace {

void observeSettings(void* sidecar) {
  static_cast<SettingsSidecar*>(sidecar)->write();
}

}  // namespace

std::string besideRecording(std::string_view recordPath, std::string_view suffix) {
  constexpr std::string_view kCsv = ".csv";
  std::string_view stem = recordPath;
  if (stem.size() > kCsv.size() && stem.substr(stem.size() - kCsv.size()) == kCsv &&
      stem[stem.size() - kCsv.size() - 1] != '/')
    stem.remove_suffix(kCsv.size());
  return std::string(stem) + std::string(suffix);
}

SettingsSidecar::~SettingsSidecar() {
  if (started_) {
    removeStartObserver(this);
    removeOptionsObserver(this);
    unprotect(this);
  }
}

bool SettingsSidecar::start(const std::string& recordPath, std::string& error) {
  const std::string path = besideRecording(recordPath, ".opt");
  // The system's file output names files in CP437, at most 255 of them: the name must come
  // back unchanged from there.
  std::string cp437;
  bool missing = false;
  platform::utf8ToCp437(
      path, [&](char code) { cp437 += code; }, platform::MissingInCp437::Question);
  for (std::size_t pos = 0; pos < path.size();) {
    if (platform::unicodeToCp437(platform::decodeUtf8(path, pos)) < 0) missing = true;
  }
  failure_ = 2;
  if (missing || cp437.size() > 255) {
    error =
        "Einstellungen zur Aufzeichnung: " + path +
        (missing ? " enthält Zeichen außerhalb der Codepage 437" : " ist länger als 255 Zeichen");
    return false;
  }
  // A file that cannot be written (a folder in the way) is found now, before the recording
  // is created: its runtime error, as the first write would end with. A folder that does not
  // exist (3) is the recording's as well, whose own message then names it.
  if (const int code = replaceableFile(cp437); code != 0 && code != 3) {
    failure_ = code;
    error = "Laufzeitfehler " + std::to_string(code) + ": " +
            std::string(platform::dosErrorMeaning(code)) + " (" + path + ")";
    return false;
  }
  name_.assign(cp437);
  started_ = true;
  protectPathFromSaves(this, path, " ist die Einstellungsdatei der Aufzeichnung");
  addStartObserver(&observeSettings, this);
  addOptionsObserver(&observeSettings, this);
  return true;
}

void SettingsSidecar::write() {
  const OwnWriteOfProtectedFile own;
  writeOptionsFileTo(name_.view());
}

}  // namespace app
