// The global records and their compiled-in defaults.
#include "records/settings.h"

#include "platform/console.h"

using platform::BoundedText;
using platform::ClockTime;

// Defines the records the program shares and gives them either their defaults (setDefaults) or
// their empty state (resetSettingsState). setSettingsDefaults works on whichever settings record
// it is handed, so another one can be filled without touching the global. portBase is derived from
// portText and follows it only when setPortBaseFromText is called.
Settings settings;
ChannelTable channelTable;
PlotArea plotArea;

BoundedText<8> versionText;
BoundedText<255> driverDirectory;
BoundedText<255> padText;

std::int16_t sampleNo = 0;
std::int16_t passNo = 0;
ClockTime currentTime;
ClockTime startTime;
BoundedText<100> startText;
std::uint8_t keyCode = 0;
bool extendedKey = false;
bool submenuOpen = false;

namespace {

// The rows below run from channel 1. Channel 7 has k = 6, binary 110, so characters 9 to 11 are 1,
// 1, 0.
struct ChannelDefault {
  const char* controlWord;
  std::int16_t traceColour;
};

// Characters 9 to 11 select the channel: for channel n, with k = n - 1, character 9 is bit 1
// of k, character 10 bit 2 and character 11 bit 0.
constexpr ChannelDefault kChannelDefaults[kChannels] = {
    {"111101110001", 9},  {"111101110011", 10}, {"111101111001", 11}, {"111101111011", 12},
    {"111101110101", 13}, {"111101110111", 2},  {"111101111101", 3},  {"111101111111", 14},
};

}  // namespace

void setPortBaseFromText() {
  setPortBaseFromText(settings);
}

void setPortBaseFromText(Settings& s) {
  // "$2F8" gives 760. Text that is not a whole number gives 0, and a value beyond 16 bits keeps
  // its low 16: 70000 becomes 4464.
  s.portBase = static_cast<std::uint16_t>(platform::readWhole(s.portText).value);
}

void setSettingsDefaults(Settings& s) {
  s.displayMode = "A";
  s.optionsFileName = "Orvenka.opt";
  s.continuous = "n";
  s.saveOptions = "j";
  s.dataFileName = "Orvenka.dat";
  s.samplesPerMinute = 1.0;
  s.portText = "$2F8";
  // Has to follow the portText assignment, or the base would come from the old text.
  setPortBaseFromText(s);
  s.channelCount = 1;
  s.channelUnit = "Volt";
  s.decimals = 10;
  s.xUnit = "h";
  s.xScale = 10.0;
  s.yLabel = "U in V";
  s.yScale = 2.0;
  s.warnMin = 1.0;
  s.warnMax = 1.45;
  s.calibrationVoltage = 5.0;
  s.objectName = "Akku 700mAh";
}

void setDefaults() {
  delayMs(1);
  versionText = kVersionText;
  // The surface needs no driver files; the directory is kept for the system's call.
  driverDirectory = "BGI";
  plotArea.top = 40;
  plotArea.height = 410;
  plotArea.width = 600;
  padText = "        ";
  submenuOpen = false;
  for (int n = 1; n <= kChannels; ++n) {
    channelTable[n].ControlWord = kChannelDefaults[n - 1].controlWord;
    channelTable[n].traceColour = kChannelDefaults[n - 1].traceColour;
  }
  setSettingsDefaults(settings);
}

void resetSettingsState() {
  // A fresh record brings back the initial values in the struct, so a field added there is reset
  // here too.
  settings = Settings{};
  for (ChannelEntry& c : channelTable)
    c = ChannelEntry{};
  plotArea = PlotArea{};
  versionText.clear();
  driverDirectory.clear();
  padText.clear();
  sampleNo = 0;
  passNo = 0;
  currentTime = ClockTime{};
  startTime = ClockTime{};
  startText.clear();
  keyCode = 0;
  extendedKey = false;
  submenuOpen = false;
}
