// The command line: only the platform is configured here (display, converter, script, clock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hosts/terminal/surface_presenter.h"

namespace app {

enum class Display { Terminal, Window, Headless };

struct CommandLine {
  // --display; --script alone means headless. Without either the program takes the terminal
  // when standard input and output are one.
  std::optional<Display> display;
  std::string converter = "sim";                  // "sim", "none", "serial" or "serial:DEVICE"
  std::string sim;                                // the --sim signals as given
  std::string script;                             // headless script file
  std::uint32_t clockHundredths = 12u * 360000u;  // --clock
  std::string snapshotDir = ".";
  std::string record;  // --record FILE
  // --graphics: how the terminal shows the diagram (unset: ORVENKA_GRAPHICS, else auto).
  std::optional<hosts::GraphicsChoice> graphics;
  bool help = false;
  bool version = false;
};

// Parses argv. Returns false with `error` naming the bad option (the caller prints it with
// the usage and exits with status 2); --script, --clock and --snapshot-dir belong to the
// headless display and are bad options with any other.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The terminal's way of showing the diagram: --graphics, else the environment's
// ORVENKA_GRAPHICS (`environment`, may be null), else auto. False with `error` naming the
// variable when its value is none of the choices.
bool graphicsChoiceOf(const CommandLine& cl, const char* environment, hosts::GraphicsChoice& choice,
                      std::string& error);

// The usage text (for --help and after an error).
const char* usageText();

}  // namespace app
