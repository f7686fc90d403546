// Fuzz target: an options file of --options, line by line through the form's rows. A refused
// file names the file and its line and leaves the system's settings as they were; a taken one
// holds only values the form itself would store.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/run/start_settings.h"
#include "fuzz_check.h"
#include "records/settings.h"

using fuzz_support::require;

namespace {

bool sameNumbers(const Settings& a, const Settings& b) {
  return a.samplesPerMinute == b.samplesPerMinute && a.portBase == b.portBase &&
         a.channelCount == b.channelCount && a.decimals == b.decimals && a.xScale == b.xScale &&
         a.yScale == b.yScale && a.warnMin == b.warnMin && a.warnMax == b.warnMax &&
         a.calibrationVoltage == b.calibrationVoltage && a.xUnit == b.xUnit.view() &&
         a.objectName == b.objectName.view() && a.dataFileName == b.dataFileName.view();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Settings before = settings;
  app::StartSettings start;
  std::string error;
  const bool taken = start.loadText("f.opt", text, error);
  require(sameNumbers(settings, before), "loading leaves the system's settings as they were");
  if (!taken) {
    require(error.starts_with("Optionsdatei f.opt, Zeile "), "a refused file names its line");
    require(!start.loaded(), "a refused file gives no settings");
    return 0;
  }
  const Settings& s = start.settingsLoaded();
  require(s.channelCount >= 1 && s.channelCount <= 8, "one to eight channels");
  require(s.xUnit == std::string_view("h") || s.xUnit == std::string_view("m") ||
              s.xUnit == std::string_view("s"),
          "the X unit is h, m or s");
  require(std::isfinite(s.samplesPerMinute) && s.samplesPerMinute > 0, "a rate above 0");
  require(std::isfinite(s.xScale) && s.xScale > 0 && std::isfinite(s.yScale) && s.yScale > 0,
          "axis maxima above 0");
  require(std::isfinite(s.warnMin) && std::isfinite(s.warnMax), "finite warn levels");
  app::StartSettings again;
  std::string errorAgain;
  require(again.loadText("f.opt", text, errorAgain) && sameNumbers(again.settingsLoaded(), s),
          "the same file gives the same settings");
  return 0;
}
