// The program's diagnostics line on standard error.
#include "app/common/report_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/escaped_text.h"

namespace app {

void writeMessageLine(std::string_view message) {
  // Messages quote outside input (script lines, file and device names, option values): a
  // control character in them must not act on the terminal, and a NUL must not cut them.
  std::string line = platform::escapedText(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void reportError(std::string_view message) {
  writeMessageLine("orvenka: " + std::string(message));
}

void waitForEnter(std::string_view prompt) {
  if (!::isatty(STDIN_FILENO)) return;
  reportError(prompt);
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 0 || (n == 1 && (byte == '\n' || byte == '\r'))) return;
    if (n < 0 && errno != EINTR) return;
  }
}

}  // namespace app
