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
#include "fuzz_file.h"

using fuzz_support::require;

namespace {

// The file the loader reads, one per process.
const std::string& filePath() {
  static const std::string path = "/tmp/orvenka-fuzz-view-" + std::to_string(::getpid()) + ".csv";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz_support::writeFile(filePath(), data, size)) return 0;
  app::view::ViewRecording one;
  std::string error;
  app::view::LoadOptions options;
  options.takeUnfinished = true;
  options.keepIndex = false;
  options.threads = 1;
  const bool loaded = app::view::loadRecording(filePath(), one, error, options);
  if (!loaded) {
    require(!error.empty(), "a refused recording says why");
    return 0;
  }
  const auto channels = static_cast<std::size_t>(one.channels);
  require(channels >= 1 && channels <= 8, "one to eight channels");
  require(!one.times.empty(), "a taken recording has a sample");
  for (std::size_t i = 0; i < one.size(); ++i) {
    require(i == 0 || one.times[i - 1] <= one.times[i], "times never go back on the axis");
    for (std::size_t c = 0; c < channels; ++c) {
      const std::uint16_t q = one.value(i, static_cast<int>(c));
      require(q <= 4095 || q == app::view::kNoValue, "a value per channel on the grid");
    }
  }
  require(one.warnings.size() <= app::view::kKeptWarnings, "at most the kept warnings");
  require(one.skipped + one.index->segments() >= one.warnings.size(),
          "every warning a skipped line or a segment's start");
  require(one.times.size() + one.skipped <= one.lines, "no more samples than lines");
  app::view::ViewRecording many;
  std::string manyError;
  options.threads = 3;
  require(app::view::loadRecording(filePath(), many, manyError, options), "chunks read it too");
  require(many.size() == one.size(), "chunks give what one gives");
  for (std::size_t i = 0; i < one.size(); ++i) {
    require(many.times[i] == one.times[i], "chunks give the times one gives");
    for (int c = 0; c < one.channels; ++c)
      require(many.value(i, c) == one.value(i, c), "chunks give the values one gives");
  }
  return 0;
}
