// The command line: only the platform is configured here (display, converter, script, clock).
#pragma once

#include <cstdint>
#include <string>

namespace app {

enum class Display { Terminal, Window, Headless };

struct CommandLine {
  Display display = Display::Terminal;
  bool displayGiven = false;
  std::string converter = "sim";                  // "sim", "none", "serial" or "serial:DEVICE"
  std::string sim;                                // the --sim signals as given
  std::string script;                             // headless script file
  std::uint32_t clockHundredths = 12u * 360000u;  // --clock
  bool clockGiven = false;
  std::string snapshotDir = ".";
  std::string record;  // --record FILE
  bool help = false;
  bool version = false;
};

// Parses argv. Returns false with `error` naming the bad option (the caller prints it with
// the usage and exits with status 2).
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The usage text (for --help and after an error).
const char* usageText();

}  // namespace app
