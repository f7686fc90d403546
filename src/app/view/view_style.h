// The look of a recording's view from its settings: Y axis, warn levels, texts, channel colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace app::view {

// The VGA colours of the viewer's own texts and marks, in every layout.
inline constexpr std::uint8_t kWhite = 15;
inline constexpr std::uint8_t kGrey = 7;
inline constexpr std::uint8_t kDark = 8;
inline constexpr std::uint8_t kRed = 12;

struct ViewStyle {
  double yMax = 2.0;              // volts at the top of the Y axis
  std::string yLabel = "U in V";  // CP437, as the settings hold it
  std::string unit = "Volt";      // the channels' unit
  std::string objectName = "Akku 700mAh";
  std::string xUnit;  // "h", "m", "s" or empty
  double warnMin = 1.0;
  double warnMax = 1.45;
  int decimals = 4;  // of the cursor's values
  std::array<std::uint8_t, 8> colours = {9, 10, 11, 12, 13, 2, 3, 14};
  std::uint8_t warnColour = 4;
  std::string source;  // the options file the look was read from; empty: the defaults
};

// The quarter counts inside the warn levels: lowest ... highest.
struct WarnBounds {
  int lowest = 0;
  int highest = 4095;
};

// The style of the recording `recordingPath`: the system's defaults, or the settings of its
// .opt beside it (or `optionsPath` when not empty). False with `error` (the file and its line)
// for an options file that does not read.
bool loadViewStyle(const std::string& recordingPath, const std::string& optionsPath,
                   ViewStyle& style, std::string& error);

}  // namespace app::view
