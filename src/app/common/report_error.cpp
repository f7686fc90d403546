// The program's diagnostics line on standard error.
#include "app/common/report_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

namespace {

bool priorityPrefixes = false;

}  // namespace

void reportError(std::string_view message) {
  reportMessage(MessagePriority::Error, message);
}

void reportMessage(MessagePriority priority, std::string_view message) {
  std::string line;
  if (priorityPrefixes) line = "<" + std::to_string(static_cast<int>(priority)) + ">";
  writeMessageLine(line + "orvenka: " + std::string(message));
}

void usePriorityPrefixes(bool on) {
  priorityPrefixes = on;
}

bool standardErrorIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  struct stat st {};
  if (::fstat(STDERR_FILENO, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device &&
         static_cast<unsigned long long>(st.st_ino) == inode;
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
