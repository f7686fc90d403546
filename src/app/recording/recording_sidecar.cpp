// The settings beside a recording, written through the options file's own writer.
#include "app/recording/recording_sidecar.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "app/common/observers.h"
#include "app/common/read_file.h"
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

namespace {

// Whether another program records into `path` now: it holds the recording's lock.
bool recordedNow(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  const bool held = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace

bool SettingsSidecar::start(const std::string& recordPath, std::string& error) {
  const std::string path = besideRecording(recordPath, ".opt");
  // "run" and "run.csv" share run.opt: while one of them records, the other would replace the
  // settings its samples were taken with.
  const std::string sibling = besideRecording(recordPath, "") == recordPath
                                  ? recordPath + ".csv"
                                  : besideRecording(recordPath, "");
  failure_ = 2;
  if (recordedNow(sibling)) {
    error = "Einstellungen zur Aufzeichnung: " + path + " gehören der laufenden Aufzeichnung " +
            sibling;
    return false;
  }
  // The system's file output names files in CP437, at most 255 of them, relative to the
  // working folder: the name must come back unchanged from there. A long absolute path is
  // given to it from the working folder, where that is short enough.
  const auto toCp437 = [](const std::string& utf8, std::string& cp437) {
    cp437.clear();
    bool missing = false;
    platform::utf8ToCp437(
        utf8, [&](char code) { cp437 += code; }, platform::MissingInCp437::Question);
    for (std::size_t pos = 0; pos < utf8.size();) {
      if (platform::unicodeToCp437(platform::decodeUtf8(utf8, pos)) < 0) missing = true;
    }
    return missing;
  };
  std::string cp437;
  const bool missing = toCp437(path, cp437);
  if (!missing && cp437.size() > 255) {
    std::error_code unknown;
    const std::filesystem::path here = std::filesystem::current_path(unknown);
    const std::string near =
        unknown ? path : std::filesystem::path(path).lexically_proximate(here).string();
    std::string nearCp437;
    if (!toCp437(near, nearCp437) && nearCp437.size() < cp437.size()) cp437 = nearCp437;
  }
  failure_ = 2;
  if (missing || cp437.size() > 255) {
    error =
        "Einstellungen zur Aufzeichnung: " + path +
        (missing ? " enthält Zeichen außerhalb der Codepage 437" : " ist länger als 255 Zeichen");
    return false;
  }
  // The settings are replaced whole beside the recording and read back by the viewer: a FIFO
  // or a device in their place would take the save (or hold it) and give nothing back.
  if (const std::string kind = notRegularKind(path); !kind.empty()) {
    error = "Einstellungen zur Aufzeichnung: " + path + " ist keine reguläre Datei (" + kind + ")";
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
  removeLeftoverTemporary(name_.view());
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
