// The command line: the options of a start (display, converter, files, features) and their parser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/graphics_modes.h"
#include "hosts/publish/publisher.h"

namespace app {

enum class Display { Terminal, Window, Headless };

// How the terminal shows the diagram (--graphics): the modes of hosts::kGraphicsModes.
using Graphics = hosts::GraphicsMode;
std::optional<Graphics> parseGraphics(std::string_view name);
// The names of hosts::kGraphicsModes joined by SEPARATOR ("auto, kitty, ...").
std::string graphicsNames(std::string_view separator);

struct CommandLine {
  // --display; --script alone means headless. Without either the program takes the terminal
  // when standard input and output are one.
  std::optional<Display> display;
  // "sim", "none", "serial", "serial:DEVICE", "ftdi", "ftdi:ADAPTER" or "replay:FILE"
  std::string converter = "sim";
  // --ftdi-settle: the pause after each exchange on an FTDI adapter (unset: the default)
  std::optional<std::uint32_t> ftdiSettleMicros;
  bool listConverters = false;                    // --list-converters
  std::string sim;                                // the --sim signals as given
  std::string script;                             // headless script file
  std::uint32_t clockHundredths = 12u * 360000u;  // --clock
  std::string snapshotDir = ".";
  std::string record;   // --record FILE
  std::string options;  // --options FILE: the start settings from an options file
  bool alarm = false;   // --alarm: warn when a reading leaves the warn levels
  // The alarm's options (each only with --alarm); any of them makes an excursion a raise and a
  // clear (alarmPairs).
  double alarmHysteresis = 0;          // --alarm-hysteresis V
  std::int64_t alarmDelayMs = 0;       // --alarm-delay DURATION
  std::int64_t alarmClearDelayMs = 0;  // --alarm-clear-delay DURATION
  std::int64_t alarmStaleMs = 0;       // --alarm-stale DURATION
  bool alarmStaleZero = false;         // --alarm-stale-zero
  double alarmRateVolts = 0;           // --alarm-rate V/DURATION
  std::int64_t alarmRateWindowMs = 0;
  std::int64_t alarmRepeatMs = 0;         // --alarm-repeat DURATION
  std::string alarmExec;                  // --alarm-exec CMD
  std::int64_t alarmExecLimitMs = 10000;  // --alarm-exec-limit DURATION
  std::string alarmWebhook;               // --alarm-webhook URL
  bool alarmPairs = false;
  // --render FILE.csv OUT.png: the recording's diagram as a picture, no display
  std::string renderRecording;
  std::string renderPicture;
  // --view FILE.csv: the recording in the viewer; with --png OUT.png its picture, no display
  // (--from, --to: the span; --size: the picture's size).
  std::string viewRecording;
  std::vector<std::string> viewMore;  // the recordings after it (--view a.csv b.csv 'c-*.csv')
  std::string viewPicture;
  std::string viewCsv;  // --csv OUT.csv: the range as a recording, no display
  std::string viewFrom;
  std::string viewTo;
  int viewWidth = 640;
  int viewHeight = 480;
  // --graphics: how the terminal shows the diagram (unset: ORVENKA_GRAPHICS, else auto).
  std::optional<Graphics> graphics;
  std::string publish;    // --publish URL, read when publishing starts
  std::string publishCa;  // --publish-ca FILE
  // --publish-queue N: the messages kept while the broker is away, one hour of unit "m" unless
  // given.
  std::size_t publishQueue = hosts::kDefaultPublishQueue;
  bool publishRetry = false;                                        // --publish-retry
  hosts::PublishFormat publishFormat = hosts::PublishFormat::Json;  // --publish-format
  bool publishDiscovery = false;  // --publish-discovery: Home Assistant's discovery configs
  // --service: no screen and no keys, on the real clock, a continuous run into --record at once
  // (a service manager starts it; SIGTERM ends it with 0).
  bool service = false;
  // --keep-free N[MB|GB]: the recording stops writing while its disk has less left (0: until
  // the disk is full).
  std::uint64_t keepFreeBytes = 0;
  // --record-max-size N[MB|GB]: the next numbered file at a whole line past it (0: none).
  std::uint64_t recordMaxBytes = 0;
  bool help = false;
  bool version = false;
};

// Parses argv. Returns false with `error` naming the bad option (the caller prints it with
// the usage and exits with status 2); --script, --clock and --snapshot-dir belong to the
// headless display and are bad options with any other; --render takes only --options;
// --publish-ca, --publish-queue and --publish-retry belong to --publish; --view takes the
// display's options and --options, --png only --options, --from, --to and --size; --service
// needs --record and takes no display's option.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The terminal's way of showing the diagram: --graphics, else the environment's
// ORVENKA_GRAPHICS (`environment`, may be null), else auto. False with `error` naming the
// variable when its value is none of the choices.
bool graphicsOf(const CommandLine& cl, const char* environment, Graphics& choice,
                std::string& error);

// The usage text (for --help and after an error).
const char* usageText();

// What --help adds to the usage: every option with its explanation, and the command keys.
const char* helpText();

}  // namespace app
