// Parsing and checking the command line.
#include "app/command_line.h"

#include <charconv>
#include <string_view>

#include "hosts/common/duration.h"

namespace app {

namespace {

// A day of unit "m" and more: 100,000 messages of 512 bytes, 51 MB prepared at start.
constexpr std::size_t kMaxPublishQueue = 100000;

}  // namespace

const char* usageText() {
  return "Aufruf: orvenka [--display terminal|window|headless]\n"
         "               [--converter sim|none|serial[:GERÄT]|replay:DATEI.csv]\n"
         "               [--sim KANAL=SIGNAL[,KANAL=SIGNAL...]] [--script DATEI]\n"
         "               [--clock HH:MM:SS[.cc]] [--snapshot-dir ORDNER] [--record DATEI]\n"
         "               [--publish mqtt[s]://[BENUTZER@]RECHNER[:PORT]/TOPIC]\n"
         "               [--publish-ca DATEI] [--publish-queue N] [--publish-retry]\n"
         "               [--options DATEI] [--alarm]\n"
         "               [--graphics auto|kitty|sixel|cells|blocks] [--help] [--version]\n"
         "       orvenka --render DATEI.csv BILD.png [--options DATEI]\n"
         "       orvenka --view DATEI.csv [--display terminal|window|headless]\n"
         "               [--options DATEI] [--png BILD.png [--from ZEIT] [--to ZEIT]\n"
         "               [--size BREITExHÖHE]]\n";
}

const char* helpText() {
  // Each option with one line of explanation (or two), then the command keys; 80 columns.
  return "Optionen:\n"
         "  --display terminal|window|headless\n"
         "        Anzeige: das Terminal (Vorgabe; mindestens 80 x 25 Zeichen), ein eigenes\n"
         "        Fenster (mit SDL2 gebaut) oder keine (Skriptlauf, Bilder als Dateien)\n"
         "  --converter sim|none|serial[:GERÄT]|replay:DATEI.csv\n"
         "        Wandler: simuliert (Vorgabe), keiner (jeder Wert 5.0037 V), an den\n"
         "        Modemleitungen einer seriellen Schnittstelle (ohne GERÄT die des Ports)\n"
         "        oder die Messwerte einer Aufzeichnung nacheinander (mit ihrer .opt)\n"
         "  --sim KANAL=SIGNAL[,KANAL=SIGNAL...]\n"
         "        Signale des simulierten Wandlers, Kanal 1 bis 8, in Volt: const:V,\n"
         "        sine:MITTE:AMPLITUDE:PERIODE, ramp:VON:BIS:DAUER, noise:MITTE:STREUUNG,\n"
         "        battery[:DAUER]; Dauern wie 250ms, 1.5s, 90s, 5m, 10h\n"
         "  --record DATEI\n"
         "        hängt jede Messung als CSV-Zeile an DATEI an (Zeit, Dg, Nr, 8 Kanäle);\n"
         "        die Einstellungen kommen daneben (DATEI mit .opt statt .csv)\n"
         "  --options DATEI\n"
         "        beginnt mit den Einstellungen einer Optionsdatei statt der Vorgaben\n"
         "  --alarm\n"
         "        Warnalarm: ein Wert unter Warnwert minimum oder über Warnwert maximum\n"
         "        läutet (Glocke oder Ton und Titel; mit --record auch in .alarms.csv)\n"
         "  --publish mqtt[s]://[BENUTZER@]RECHNER[:PORT]/TOPIC\n"
         "        sendet jede Messung an einen MQTT-Broker (TOPIC/samples, Status in\n"
         "        TOPIC/status, mit --alarm Alarme in TOPIC/alarms); Passwort aus\n"
         "        ORVENKA_MQTT_PASSWORD; mqtts:// mit TLS (Zertifikate des Systems)\n"
         "  --publish-ca DATEI\n"
         "        prüft den Broker von mqtts:// mit dem CA-Zertifikat DATEI\n"
         "  --publish-queue N\n"
         "        hält bis zu N Nachrichten, solange der Broker fehlt (Vorgabe 3600),\n"
         "        dann fallen die ältesten weg und werden gezählt\n"
         "  --publish-retry\n"
         "        ein Broker, der beim Start fehlt oder ablehnt, ist nur eine Warnung\n"
         "  --graphics auto|kitty|sixel|cells|blocks\n"
         "        wie das Terminal das Diagramm zeigt: fragt das Terminal (Vorgabe), als\n"
         "        Kitty- oder Sixel-Bild, als Strichbild in Zeichen (Braille) oder in\n"
         "        Halbblöcken; ORVENKA_GRAPHICS tut dasselbe, die Option geht vor\n"
         "  --script DATEI\n"
         "        Lauf ohne Anzeige nach dem Skript DATEI (key, type, line, wait, until,\n"
         "        snapshot, quit); ohne --display gilt --display headless\n"
         "  --clock HH:MM:SS[.cc]\n"
         "        Startzeit der virtuellen Uhr eines Laufs ohne Anzeige (Vorgabe 12:00:00)\n"
         "  --snapshot-dir ORDNER\n"
         "        Ordner für die Bilder von snapshot (NAME.txt, .attr, .png; Vorgabe .)\n"
         "  --render DATEI.csv BILD.png\n"
         "        zeichnet das Diagramm des letzten Laufs einer Aufzeichnung als PNG,\n"
         "        ohne Anzeige (mit ihrer .opt oder --options)\n"
         "  --view DATEI.csv\n"
         "        zeigt eine ganze Aufzeichnung auf einer Zeitachse, jede Spitze sichtbar\n"
         "        (Tasten in der untersten Zeile; was der Rekorder anhängt, kommt dazu)\n"
         "  --png BILD.png\n"
         "        mit --view: schreibt das Bild der Ansicht als PNG, ohne Anzeige\n"
         "  --from ZEIT\n"
         "        mit --png: Anfang der Ansicht, JJJJ-MM-TTTHH:MM[:SS[.cc]] oder\n"
         "        HH:MM[:SS[.cc]] (ab dem ersten Tag der Aufzeichnung)\n"
         "  --to ZEIT\n"
         "        mit --png: Ende der Ansicht, ebenso\n"
         "  --size BREITExHÖHE\n"
         "        mit --png: Größe des Bildes in Punkten (Vorgabe 640x480)\n"
         "  --help, -h\n"
         "        zeigt diese Hilfe\n"
         "  --version\n"
         "        zeigt die Version\n"
         "\n"
         "Tasten im Programm (Alt und der rote Buchstabe; jede gilt auch ohne ihr Menü):\n"
         "  Alt-D Datei: Alt-P Speichern, Alt-L Laden, Alt-B Beenden    Alt-O Optionen\n"
         "  Alt-S Start: Alt-E Neu, Alt-W Weiter, Alt-T Stop\n"
         "  Alt-A Anzeige: Alt-G Diagramm, Alt-N Analog                 Alt-I Info\n"
         "  Alt-X oder - beendet das Programm; Esc nimmt ein Menü oder eine Seite weg\n"
         "\n"
         "Exit-Status: 0 Ende, 2 falscher Aufruf oder keine Anzeige, 3 4 5 101 160\n"
         "Laufzeitfehler (die Meldung nennt ihn), 128 + Signal (130 Strg-C, 143 SIGTERM)\n";
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  std::string_view headlessOption;   // the first option given that only a headless run uses
  std::string_view otherThanRender;  // the first option given that a render does not take
  std::string_view publishOption;    // the first option given that only --publish uses
  std::string_view pngOption;        // the first of --from, --to, --size
  std::string_view otherThanView;    // the first option given that a view does not take
  std::string_view displayOption;    // the first option given that a display takes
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
      } else if ((value.substr(0, 7) == "serial:" || value.substr(0, 7) == "replay:") &&
                 value.size() > 7) {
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
    } else if (arg == "--publish") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leere URL");
      out.publish = std::string(value);
    } else if (arg == "--publish-ca") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leerer Dateiname");
      out.publishCa = std::string(value);
      if (publishOption.empty()) publishOption = "--publish-ca";
    } else if (arg == "--publish-queue") {
      if (!takeValue()) return false;
      std::size_t n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc{} || end != value.data() + value.size() || n < 1 || n > kMaxPublishQueue)
        return bad("Anzahl Nachrichten von 1 bis 100000 erwartet");
      out.publishQueue = n;
      if (publishOption.empty()) publishOption = "--publish-queue";
    } else if (arg == "--publish-retry") {
      if (hasValue) return bad("erwartet keinen Wert");
      out.publishRetry = true;
      if (publishOption.empty()) publishOption = "--publish-retry";
    } else if (arg == "--options") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leerer Dateiname");
      out.options = std::string(value);
    } else if (arg == "--alarm") {
      if (hasValue) return bad("erwartet keinen Wert");
      out.alarm = true;
    } else if (arg == "--render") {
      if (hasValue || i + 2 >= argc) {
        error = "Option --render braucht zwei Werte: DATEI.csv BILD.png";
        return false;
      }
      out.renderRecording = argv[++i];
      out.renderPicture = argv[++i];
      value = out.renderRecording;
      if (out.renderRecording.empty() || out.renderPicture.empty()) return bad("leerer Dateiname");
    } else if (arg == "--view") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leerer Dateiname");
      out.viewRecording = std::string(value);
    } else if (arg == "--png") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leerer Dateiname");
      out.viewPicture = std::string(value);
    } else if (arg == "--from" || arg == "--to") {
      if (!takeValue()) return false;
      if (value.empty()) return bad("leere Zeit");
      (arg == "--from" ? out.viewFrom : out.viewTo) = std::string(value);
      if (pngOption.empty()) pngOption = arg;
    } else if (arg == "--size") {
      if (!takeValue()) return false;
      const std::size_t x = value.find('x');
      const auto number = [](std::string_view s, int& v) {
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return !s.empty() && ec == std::errc{} && end == s.data() + s.size() && v >= 160 &&
               v <= 8192;
      };
      if (x == std::string_view::npos || !number(value.substr(0, x), out.viewWidth) ||
          !number(value.substr(x + 1), out.viewHeight))
        return bad("Größe BREITExHÖHE von 160 bis 8192 erwartet");
      if (pngOption.empty()) pngOption = arg;
    } else if (arg == "--graphics") {
      if (!takeValue()) return false;
      out.graphics = parseGraphics(value);
      if (!out.graphics) return bad("unbekannte Grafikart (auto, kitty, sixel, cells, blocks)");
    } else {
      error = "unbekannte Option " + std::string(argv[i]);
      return false;
    }
    if (arg != "--render" && arg != "--options" && otherThanRender.empty()) otherThanRender = arg;
    const bool forDisplay = arg == "--display" || arg == "--script" || arg == "--clock" ||
                            arg == "--snapshot-dir" || arg == "--graphics";
    if (forDisplay && displayOption.empty()) displayOption = arg;
    if (!forDisplay && arg != "--view" && arg != "--png" && arg != "--from" && arg != "--to" &&
        arg != "--size" && arg != "--options" && otherThanView.empty())
      otherThanView = arg;
  }
  if (out.converter.substr(0, 7) == "replay:" && !out.sim.empty()) {
    error = "Option --sim gilt nicht mit --converter replay: (die Aufzeichnung gibt die Werte)";
    return false;
  }
  if (out.viewRecording.empty()) {
    if (!out.viewPicture.empty() || !pngOption.empty()) {
      error = "Option " + std::string(out.viewPicture.empty() ? pngOption : "--png") +
              " gilt nur mit --view";
      return false;
    }
  } else {
    if (!otherThanView.empty()) {
      error = "Option " + std::string(otherThanView) + " gilt nicht mit --view";
      return false;
    }
    if (!out.viewPicture.empty() && !displayOption.empty()) {
      error = "Option " + std::string(displayOption) + " gilt nicht mit --png";
      return false;
    }
    if (out.viewPicture.empty() && !pngOption.empty()) {
      error = "Option " + std::string(pngOption) + " gilt nur mit --png";
      return false;
    }
  }
  if (!out.renderRecording.empty() && !otherThanRender.empty()) {
    error = "Option " + std::string(otherThanRender) + " gilt nicht mit --render";
    return false;
  }
  if (!out.display && !out.script.empty()) out.display = Display::Headless;
  if (!headlessOption.empty() && out.display != Display::Headless) {
    error = "Option " + std::string(headlessOption) + " gilt nur mit --display headless";
    return false;
  }
  if (!publishOption.empty() && out.publish.empty()) {
    error = "Option " + std::string(publishOption) + " gilt nur mit --publish";
    return false;
  }
  if (out.graphics && out.display && out.display != Display::Terminal) {
    error = "Option --graphics gilt nur mit --display terminal";
    return false;
  }
  return true;
}

std::optional<Graphics> parseGraphics(std::string_view name) {
  if (name == "auto") return Graphics::Auto;
  if (name == "kitty") return Graphics::Kitty;
  if (name == "sixel") return Graphics::Sixel;
  if (name == "cells") return Graphics::Cells;
  if (name == "blocks") return Graphics::Blocks;
  return std::nullopt;
}

bool graphicsOf(const CommandLine& cl, const char* environment, Graphics& choice,
                std::string& error) {
  choice = Graphics::Auto;
  if (cl.graphics) {
    choice = *cl.graphics;
    return true;
  }
  if (!environment || *environment == '\0') return true;
  const auto fromEnvironment = parseGraphics(environment);
  if (!fromEnvironment) {
    error = std::string("ORVENKA_GRAPHICS: unbekannte Grafikart '") + environment +
            "' (auto, kitty, sixel, cells, blocks)";
    return false;
  }
  choice = *fromEnvironment;
  return true;
}

}  // namespace app
