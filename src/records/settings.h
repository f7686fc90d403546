// The system's global records: settings, fixed texts, channel table, plot area, run variables.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bounded_text.h"
#include "platform/clock_time.h"
#include "platform/number_text.h"

// A one-letter text: "A" = analog text readout, "D" = diagram.
using DisplayMode = platform::BoundedText<1>;

// The measurement settings, in the order of the options form.
struct Settings {
  platform::BoundedText<12> optionsFileName;  // name of the options file
  platform::BoundedText<12> dataFileName;     // name of the data file (base name + ".dat")
  platform::Real samplesPerMinute = 0;        // edited and stored only; the pace comes from xUnit
  platform::BoundedText<255> portText;        // I/O base of the serial port as typed ("$2F8")
  std::uint16_t portBase = 0;                 // portText converted
  std::uint8_t channelCount = 0;              // channels read per sample, 1 to 8
  platform::BoundedText<10> channelUnit;      // unit after every channel value
  std::uint8_t decimals = 0;                  // decimals of the channel values in the readout
  platform::BoundedText<10> xUnit;            // "h", "m" or "s": X-axis unit and sampling pace
  platform::Real xScale = 0;                  // X-axis maximum
  platform::BoundedText<10> yLabel;           // Y-axis unit text
  platform::Real yScale = 0;                  // Y-axis maximum
  platform::Real warnMin = 0;                 // lower warn level, volts
  platform::Real warnMax = 0;                 // upper warn level, volts
  platform::Real calibrationVoltage = 0;      // edited and stored only; the scan scales with 5.0
  platform::BoundedText<20> objectName;       // name of the measured object
  platform::BoundedText<1> continuous;        // "j": runs go on past the sample limit
  platform::BoundedText<1> saveOptions;       // standing answer of the save question
  DisplayMode displayMode;                    // current display
};

// One converter channel (the table is indexed 1 to 8; entry 0 is unused).
struct ChannelEntry {
  // Against the naming convention: the name is the record's documented one.
  platform::BoundedText<12> ControlWord;  // 12 characters '0'/'1' clocked out to select the channel
  std::int16_t traceColour = 0;           // colour of the channel's trace and legend entry
  platform::Real value = 0;               // last reading, volts
};

inline constexpr int kChannels = 8;
using ChannelTable = ChannelEntry[kChannels + 1];

// The fixed geometry of the diagram, pixels.
struct PlotArea {
  std::int16_t originX = 0;  // x of the Y axis; 30 once the diagram has opened
  std::int16_t top = 0;      // y of the top of the Y axis
  std::int16_t height = 0;   // length of the Y axis
  std::int16_t width = 0;    // length of the X axis, and the sample limit of a run
};

extern Settings settings;
extern ChannelTable channelTable;
extern PlotArea plotArea;

// Fixed texts.
// The version the options file's first line names (versionText at start).
inline constexpr std::string_view kVersionText = "V1.003";
extern platform::BoundedText<8> versionText;
extern platform::BoundedText<255> driverDirectory;
extern platform::BoundedText<255> padText;

// Run variables.
extern std::int16_t sampleNo;            // number of the current sample within the run
extern std::int16_t passNo;              // pass counter ("Dg")
extern platform::ClockTime currentTime;  // latest clock reading
extern platform::ClockTime startTime;    // clock reading at the start of the run
extern platform::BoundedText<100> startText;
extern std::uint8_t keyCode;  // last key read: the character or the extended scan code
extern bool extendedKey;      // the last key read was an extended key
extern bool submenuOpen;      // a menu or placeholder is showing: Esc redraws the frame

// Sets portBase from portText, read as a whole number ("$" hexadecimal).
void setPortBaseFromText();
void setPortBaseFromText(Settings& s);

// Gives the settings record `s` the compiled-in defaults (setDefaults does so for `settings`).
void setSettingsDefaults(Settings& s);

// Gives everything its start value; called once at program start.
void setDefaults();

// Zero start of these records (numbers 0, texts empty, flags false).
void resetSettingsState();
