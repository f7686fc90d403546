// Taking the view's look from the recording's options file beside it.
#include "app/view/view_style.h"

#include <filesystem>

#include "app/recording/recording_sidecar.h"
#include "app/run/start_settings.h"

namespace app::view {

bool loadViewStyle(const std::string& recordingPath, const std::string& optionsPath,
                   ViewStyle& style, std::string& error) {
  style = ViewStyle{};
  const std::string path =
      optionsPath.empty() ? besideRecording(recordingPath, ".opt") : optionsPath;
  if (optionsPath.empty() && !std::filesystem::exists(path)) return true;
  StartSettings start;
  if (!start.load(path, error)) return false;
  const Settings& s = start.settingsLoaded();
  if (s.yScale > 0) style.yMax = s.yScale;
  style.yLabel = std::string(s.yLabel.view());
  style.unit = std::string(s.channelUnit.view());
  style.objectName = std::string(s.objectName.view());
  style.xUnit = std::string(s.xUnit.view());
  style.warnMin = s.warnMin;
  style.warnMax = s.warnMax;
  style.source = path;
  return true;
}

}  // namespace app::view
