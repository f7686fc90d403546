// Fuzz target: a recording read by the viewer's loader (--view, --png), in one chunk and in
// several. Whatever the file holds, the same samples come in both, each with a value per
// channel, times that never go back, and at most the kept warnings with every skipped line
// counted.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/view/view_recording.h"
#include "fuzz_check.h"

using fuzz_support::require;

namespace {

// The file the loader reads, one per process.
const std::string& filePath() {
  static const std::string path = "/tmp/orvenka-fuzz-view-" + std::to_string(::getpid()) + ".csv";
  return path;
}

bool writeAll(const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(filePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!writeAll(data, size)) return 0;
  app::view::ViewRecording one;
  std::string error;
  const bool loaded = app::view::loadRecording(filePath(), one, error, true, 1);
  if (!loaded) {
    require(!error.empty(), "a refused recording says why");
    return 0;
  }
  const auto channels = static_cast<std::size_t>(one.channels);
  require(channels >= 1 && channels <= 8, "one to eight channels");
  require(!one.times.empty(), "a taken recording has a sample");
  require(one.values.size() == one.times.size() * channels, "a value per channel");
  for (std::size_t i = 1; i < one.times.size(); ++i)
    require(one.times[i - 1] <= one.times[i], "times never go back");
  require(one.warnings.size() <= app::view::kKeptWarnings, "at most the kept warnings");
  require(one.skipped >= one.warnings.size(), "every warning a skipped line");
  require(one.times.size() + one.skipped <= one.lines, "no more samples than lines");
  app::view::ViewRecording many;
  std::string manyError;
  require(app::view::loadRecording(filePath(), many, manyError, true, 3), "chunks read it too");
  require(many.times == one.times && many.values == one.values, "chunks give what one gives");
  return 0;
}
