// The service's list of starts and ends beside the recording.
#include "app/service/service_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "app/common/read_file.h"
#include "app/common/report_error.h"
#include "app/common/sample_text.h"
#include "app/recording/recording_sidecar.h"
#include "hosts/common/real_clock.h"
#include "platform/errno_text.h"
#include "platform/write_all.h"

namespace app {

namespace {

// The list's last line, without its end; empty when it has none.
std::string lastLine(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '\n')
    --end;
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1));
}

// Appends the line "TIME,EVENT" (and the header first when the list is new); 0 or errno.
int appendEvent(const std::string& path, bool withHeader, std::string_view event) {
  std::array<char, kSampleTimeCapacity + 1> time{};
  const platform::ClockInstant now = hosts::localInstantOf(hosts::localTimeOfDay());
  *putInstant(time.data(), time.data() + kSampleTimeCapacity, now) = '\0';
  std::string line = withHeader ? std::string(kServiceLogHeader) : std::string();
  line += std::string(time.data()) + "," + std::string(event) + "\n";
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int result = platform::writeAll(fd, line.data(), line.size());
  if (result == 0 && ::fdatasync(fd) != 0) result = errno;
  if (::close(fd) != 0 && result == 0) result = errno;
  return result;
}

}  // namespace

std::string_view noteServiceStart(const std::string& record, bool resumed, std::string& error) {
  const std::string path = besideRecording(record, ".service.csv");
  std::string text;
  const int read = readWholeFile(path, text, std::size_t{16} << 20);
  const bool exists = read == 0 && !text.empty();
  std::string_view event = kServiceStarted;
  if (resumed) {
    const std::string last = lastLine(text);
    const std::size_t comma = last.find(',');
    const bool ended = comma != std::string::npos &&
                       std::string_view(last).substr(comma + 1).starts_with(kServiceEnded);
    event = exists && ended ? kServiceRestarted : kServiceRestartedAfterAbort;
  }
  if (const int failed = appendEvent(path, !exists, event); failed != 0) {
    error = "Dienstliste " + path + " nicht schreibbar: " + platform::errnoText(failed);
    return {};
  }
  return event;
}

void noteServiceEnd(const std::string& record, int status) {
  const std::string path = besideRecording(record, ".service.csv");
  const int failed = appendEvent(
      path, false, std::string(kServiceEnded) + " (Status " + std::to_string(status) + ")");
  if (failed != 0) {
    reportMessage(MessagePriority::Warning,
                  "Dienstliste " + path + " nicht schreibbar: " + platform::errnoText(failed));
  }
}

}  // namespace app
