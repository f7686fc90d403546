// Parsing and checking the command line.
#include "app/command_line.h"

#include <string_view>

#include "hosts/common/duration.h"

namespace app {

const char* usageText() {
  return "Aufruf: orvenka [--display terminal|window|headless]\n"
         "               [--converter sim|none|serial[:GERÄT]]\n"
         "               [--sim KANAL=SIGNAL[,KANAL=SIGNAL...]] [--script DATEI]\n"
         "               [--clock HH:MM:SS[.cc]] [--snapshot-dir ORDNER] [--record DATEI]\n"
         "               [--graphics auto|kitty|sixel|cells|blocks]\n"
         "               [--help] [--version]\n";
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  std::string_view headlessOption;  // the first option given that only a headless run uses
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool hasValue = false;
    if (arg.substr(0, 2) == "--") {
      const std::size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasValue = true;
      }
    }
    const auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= argc) {
        error = "Option " + std::string(arg) + " braucht einen Wert";
        return false;
      }
      value = argv[++i];
      return true;
    };
    const auto bad = [&](std::string_view why) {
      error =
          "Option " + std::string(arg) + ": " + std::string(why) + " '" + std::string(value) + "'";
      return false;
    };
    if (arg == "--help" || arg == "-h") {
      if (hasValue) return bad("erwartet keinen Wert");
      out.help = true;
    } else if (arg == "--version") {
      if (hasValue) return bad("erwartet keinen Wert");
      out.version = true;
    } else if (arg == "--display") {
      if (!takeValue()) return false;
      if (value == "terminal") {
        out.display = Display::Terminal;
      } else if (value == "window") {
        out.display = Display::Window;
      } else if (value == "headless") {
        out.display = Display::Headless;
      } else {
        return bad("unbekannte Anzeige");
      }
    } else if (arg == "--converter") {
      if (!takeValue()) return false;
      if (value == "sim" || value == "none" || value == "serial") {
        out.converter = std::string(value);
      } else if (value.substr(0, 7) == "serial:" && value.size() > 7) {
        out.converter = std::string(value);
      } else {
        return bad("unbekannter Wandler");
      }
    } else if (arg == "--sim") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leere Signalliste");
      if (!out.sim.empty()) out.sim += ",";
      out.sim += std::string(value);
    } else if (arg == "--script") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leerer Dateiname");
      out.script = std::string(value);
      if (headlessOption.empty()) headlessOption = "--script";
    } else if (arg == "--clock") {
      if (!takeValue()) return false;
      const auto t = hosts::parseTimeOfDay(value);
      if (!t) return bad("ungültige Uhrzeit (HH:MM:SS oder HH:MM:SS.cc)");
      out.clockHundredths = *t;
      if (headlessOption.empty()) headlessOption = "--clock";
    } else if (arg == "--snapshot-dir") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leerer Ordnername");
      out.snapshotDir = std::string(value);
      if (headlessOption.empty()) headlessOption = "--snapshot-dir";
    } else if (arg == "--record") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leerer Dateiname");
      out.record = std::string(value);
    } else if (arg == "--graphics") {
      if (!takeValue()) return false;
      out.graphics = hosts::parseGraphicsChoice(value);
      if (!out.graphics) return bad("unbekannte Grafikart (auto, kitty, sixel, cells, blocks)");
    } else {
      error = "unbekannte Option " + std::string(argv[i]);
      return false;
    }
  }
  if (!out.display && !out.script.empty()) out.display = Display::Headless;
  if (!headlessOption.empty() && out.display != Display::Headless) {
    error = "Option " + std::string(headlessOption) + " gilt nur mit --display headless";
    return false;
  }
  if (out.graphics && out.display && out.display != Display::Terminal) {
    error = "Option --graphics gilt nur mit --display terminal";
    return false;
  }
  return true;
}

bool graphicsChoiceOf(const CommandLine& cl, const char* environment, hosts::GraphicsChoice& choice,
                      std::string& error) {
  choice = hosts::GraphicsChoice::Auto;
  if (cl.graphics) {
    choice = *cl.graphics;
    return true;
  }
  if (!environment || *environment == '\0') return true;
  const auto fromEnvironment = hosts::parseGraphicsChoice(environment);
  if (!fromEnvironment) {
    error = std::string("ORVENKA_GRAPHICS: unbekannte Grafikart '") + environment +
            "' (auto, kitty, sixel, cells, blocks)";
    return false;
  }
  choice = *fromEnvironment;
  return true;
}

}  // namespace app
