// The options file's lines: which setting each of lines 2 to 15 holds and in which form.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/number_text.h"
#include "records/settings.h"

// How a line holds its setting.
enum class SettingsFileForm : std::uint8_t {
  Text,   // the text as it stands
  Real,   // the 17-character file form of a Real
  Whole,  // unsigned decimal digits
};

// One line of the options file (and of the data file, which holds the same lines first). The
// writer writes these lines in this order; the reader takes each through the options form's row
// that names it.
struct SettingsFileLine {
  SettingsFileForm form;
  std::string_view (*text)(const Settings&);  // SettingsFileForm::Text
  platform::Real Settings::*real;             // SettingsFileForm::Real
  std::uint8_t Settings::*whole;              // SettingsFileForm::Whole
  // The form's entry is the line without this ending (".dat" of the data file's name).
  std::string_view suffix;
  bool setsPortBase;  // the port address follows this line's text right after it is written
};

// The first line: "Optionen Orvenka " and the version text.
inline constexpr std::string_view kSettingsFileTitle = "Optionen Orvenka ";
// The line number of kSettingsFileLines[0].
inline constexpr int kFirstSettingsLine = 2;

namespace settings_file {

template <auto Member>
constexpr std::string_view textOf(const Settings& s) {
  return s.*Member;
}

constexpr SettingsFileLine text(std::string_view (*of)(const Settings&)) {
  return {SettingsFileForm::Text, of, nullptr, nullptr, {}, false};
}

constexpr SettingsFileLine real(platform::Real Settings::*member) {
  return {SettingsFileForm::Real, nullptr, member, nullptr, {}, false};
}

constexpr SettingsFileLine whole(std::uint8_t Settings::*member) {
  return {SettingsFileForm::Whole, nullptr, nullptr, member, {}, false};
}

}  // namespace settings_file

// Lines 2 to 15.
inline constexpr std::array<SettingsFileLine, 14> kSettingsFileLines = [] {
  using namespace settings_file;
  std::array<SettingsFileLine, 14> lines = {
      text(textOf<&Settings::dataFileName>),
      real(&Settings::samplesPerMinute),
      text(textOf<&Settings::portText>),
      whole(&Settings::channelCount),
      text(textOf<&Settings::channelUnit>),
      whole(&Settings::decimals),
      text(textOf<&Settings::xUnit>),
      real(&Settings::xScale),
      text(textOf<&Settings::yLabel>),
      real(&Settings::yScale),
      real(&Settings::warnMin),
      real(&Settings::warnMax),
      real(&Settings::calibrationVoltage),
      text(textOf<&Settings::objectName>),
  };
  lines[0].suffix = ".dat";
  lines[2].setsPortBase = true;
  return lines;
}();

// The options file's last line number.
inline constexpr int kLastSettingsLine =
    kFirstSettingsLine + static_cast<int>(kSettingsFileLines.size()) - 1;
