// Opening, growing and closing a file of whole lines.
#include "app/line_log.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/halt.h"

namespace app {

bool LineLog::open(const std::string& path, std::string_view header, std::string_view what,
                   std::string& error) {
  std::string ignored;
  close(ignored);
  what_ = std::string(what);
  // Runtime errors name the file in the system's code page, as they do for its own files.
  subject_.clear();
  platform::utf8ToCp437(
      path, [&](char code) { subject_.append(code); }, platform::MissingInCp437::Question);
  const RecordFile::Opened opened = file_->open(path);
  const auto fail = [&](int errnoValue) {
    error = what_ + " in " + path + " nicht möglich: " +
            std::string(platform::dosErrorMeaning(platform::dosErrorFromErrno(errnoValue))) + " (" +
            std::strerror(errnoValue) + ")";
    file_->close();
    return false;
  };
  if (opened.error != 0) return fail(opened.error);
  // A line cut off by a crash gets its end, so the first new line stands on a line of its own.
  const std::string_view start = opened.empty ? header : opened.endsInLine ? "" : "\n";
  if (!start.empty()) {
    const int result = file_->append(start);
    if (result != 0) return fail(result);
  }
  open_ = true;
  return true;
}

void LineLog::append(std::string_view bytes) {
  if (!open_) return;
  const int result = file_->append(bytes);
  if (result == 0) return;
  // As the system's own files: a write that the device does not take whole is a full disk.
  open_ = false;
  file_->close();
  runtimeError(platform::dosWriteErrorFromErrno(result), subject_.view());
}

bool LineLog::close(std::string& error) {
  if (!open_) return true;
  open_ = false;
  const int result = file_->close();
  if (result == 0) return true;
  error = what_ + ": Schließen fehlgeschlagen: " + std::string(std::strerror(result));
  return false;
}

}  // namespace app
