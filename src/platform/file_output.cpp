// Text file output through the C library, with failures mapped to DOS error codes.
#include "platform/file_output.h"

#include <cerrno>

#include "platform/cp437.h"
#include "platform/halt.h"

namespace {

[[noreturn]] void fail(platform::TextFile& file, int code) {
  if (file.handle) {
    std::fclose(file.handle);
    file.handle = nullptr;
  }
  runtimeError(code, file.name.view());
}

}  // namespace

void rewriteFile(platform::TextFile& file, std::string_view name) {
  file.name.assign(name);
  // The system's names are CP437; the file system's are UTF-8.
  char path[255 * 4 + 1];
  std::size_t len = 0;
  for (char c : file.name.view()) {
    len +=
        platform::encodeUtf8(platform::cp437ToUnicode(static_cast<unsigned char>(c)), path + len);
  }
  path[len] = '\0';
  errno = 0;
  file.handle = len == 0 ? nullptr : std::fopen(path, "wb");
  if (!file.handle) fail(file, len == 0 ? 2 : platform::dosErrorFromErrno(errno));
}

void writeFileLine(platform::TextFile& file, std::string_view text) {
  if (!file.handle) fail(file, 103);
  char line[255 + 2];
  const std::size_t n = text.size() < 255 ? text.size() : 255;
  for (std::size_t i = 0; i < n; ++i)
    line[i] = text[i];
  line[n] = '\r';
  line[n + 1] = '\n';
  errno = 0;
  const std::size_t written = std::fwrite(line, 1, n + 2, file.handle);
  // Each line goes to the device in one piece before the next is written, so a full disk is
  // noticed at the line that did not fit and every line before it stays whole.
  if (written != n + 2 || std::fflush(file.handle) != 0) {
    const int code = platform::dosErrorFromErrno(errno);
    fail(file, code == 160 ? 101 : code);
  }
}

void closeFile(platform::TextFile& file) {
  if (!file.handle) fail(file, 103);
  errno = 0;
  const int result = std::fclose(file.handle);
  file.handle = nullptr;
  if (result != 0) {
    const int code = platform::dosErrorFromErrno(errno);
    runtimeError(code == 160 ? 101 : code, file.name.view());
  }
}
