// Parsing and checking the command line.
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/recording/record_names.h"
#include "hosts/common/duration.h"
#include "hosts/ports/converter_kinds.h"
#include "hosts/ports/ftdi_link.h"
#include "hosts/ports/ftdi_stream.h"
#include "records/command_keys.h"

namespace app {

namespace {

// A day of unit "m" and more: 100,000 messages of 512 bytes, 51 MB prepared at start.
constexpr std::size_t kMaxPublishQueue = 100000;

// What an option takes after its name.
enum class Takes { Nothing, Value, TwoValues };

// Where an option belongs, besides the run it is given for: a headless run only, the terminal
// only (with no --display, or --display terminal), --publish only.
enum class Belongs { Anywhere, Headless, Terminal, Publish };

// What an option is to --view: not taken with it, the display's (not with a picture or a range
// written without a display, nor with the service, which has none), or the view's own.
enum class ForView { No, Display, Own };

// What each class of ForView is not given with, as an Option's `notWith`.
constexpr std::string_view kViewClasses[] = {
    "--view",                                                // ForView::No
    "--png|--csv|--service (der Dienst hat keine Anzeige)",  // ForView::Display
    "",                                                      // ForView::Own
};
static_assert(std::size(kViewClasses) == static_cast<std::size_t>(ForView::Own) + 1);

// One command-line option, all of it in one row: parsing, the usage, --help (and from --help
// the bash completion, the manual page's check and the README's usage block's) come from the
// rows of kOptions, and what an option goes with (checkPartners). A new option is a new row
// and its field in CommandLine, nothing else here.
struct Option {
  std::string_view name;   // "--display"
  std::string_view alias;  // "-h", or empty
  Takes takes;
  std::string_view values;  // what the value looks like, for the usage and --help
  // --help's explanation: lines without their indent, separated by '\n'.
  std::string_view help;
  // Its place in the usage's first form, lowest first (the rows go in tens, so that one fits
  // between two); 0: in the form of --render or --view only.
  int usageRank;
  Belongs belongs;
  bool withRender;  // --render takes it too
  // Takes VALUE (and SECOND for two values) into the command line; false with `why`, the
  // reason the value is bad ("Option NAME: WHY 'VALUE'").
  bool (*take)(CommandLine& out, std::string_view value, std::string_view second, std::string& why);
  ForView view = ForView::No;  // whether --view takes it
  // An option it needs and what that one takes, for "Option NAME braucht NEEDS": "--record
  // DATEI (wohin ...)"; the needed option's name is the first word. Empty: none.
  std::string_view needs = {};
  // The options it is given only with, one of them at least, for "Option NAME gilt nur mit
  // ONLY": "--png|--csv" (the usage shows it in their groups), "--converter ftdi" (an option
  // whose value is that word, or the word and ":..."). Empty: any.
  std::string_view onlyWith = {};
  // The options it is not given with, besides those of its class in kViewClasses, for
  // "Option NAME gilt nicht mit NOT": "--png", "--converter replay: (die Aufzeichnung ...)"
  // (an option whose value begins so; a reason in brackets). Empty: none.
  std::string_view notWith = {};
};

// Returns false every time, so that a row can set its reason and refuse in one return statement.
bool fail(std::string& why, std::string_view reason) {
  why = reason;
  return false;
}

// A size of N[MB|GB]: megabytes (10^6 bytes) when no unit follows, at most 1000 GB.
bool takeSize(std::string_view value, std::uint64_t& bytes, std::string& why) {
  std::uint64_t unit = 1000000;
  if (value.ends_with("GB")) {
    unit = 1000000000;
    value.remove_suffix(2);
  } else if (value.ends_with("MB")) {
    value.remove_suffix(2);
  }
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc{} || end != value.data() + value.size() || n < 1 ||
      n * unit > std::uint64_t{1000} * 1000000000)
    return fail(why, "Größe N, NMB oder NGB von 1 MB bis 1000 GB erwartet");
  bytes = n * unit;
  return true;
}

// An empty value leaves `into` as it was. That matters because the checks after parsing read an
// empty string as "option not given".
bool nonEmpty(std::string& into, std::string_view value, std::string& why,
              std::string_view reason) {
  if (value.empty()) return fail(why, reason);
  into = std::string(value);
  return true;
}

// A voltage "0.05" or "0.05V", above 0 and at most 5 (the converter's full scale).
bool volts(std::string_view value, double& into) {
  if (!value.empty() && (value.back() == 'V' || value.back() == 'v')) value.remove_suffix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (value.empty() || ec != std::errc{} || end != value.data() + value.size() || !(v > 0) || v > 5)
    return false;
  into = v;
  return true;
}

// A duration of the alarm (hosts/common/duration.h); `zero` whether 0 is one.
bool alarmDuration(std::string_view value, std::int64_t& into, bool zero, std::string& why) {
  const auto ms = hosts::parseDuration(value);
  if (!ms || (!zero && *ms == 0))
    return fail(why, zero ? "Dauer wie 500ms, 10s, 5m erwartet"
                          : "Dauer über 0 wie 500ms, 10s, 5m erwartet");
  into = *ms;
  return true;
}

constexpr std::array<std::pair<std::string_view, Display>, 3> kDisplayNames{{
    {"terminal", Display::Terminal},
    {"window", Display::Window},
    {"headless", Display::Headless},
}};

// The options in the order --help explains them; the usage orders them by `usageRank`.
// clang-format gives up its own layout of one braced list this long (its search for the best
// breaks has a bound) and indents every row anew: the rows keep the layout clang-format gives
// a shorter table.
// clang-format off
const Option kOptions[] = {
    {"--display", "", Takes::Value, "terminal|window|headless",
     "Anzeige: das Terminal (Vorgabe; mindestens 80 x 25 Zeichen), ein eigenes\n"
     "Fenster (mit SDL2 gebaut) oder keine (Skriptlauf, Bilder als Dateien)",
     10, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       for (const auto& [name, display] : kDisplayNames) {
         if (value == name) {
           out.display = display;
           return true;
         }
       }
       return fail(why, "unbekannte Anzeige");
     },
     ForView::Display},
    {"--converter", "", Takes::Value, "sim|none|serial[:GERÄT]|ftdi[:ID]|replay:DATEI.csv",
     "Wandler: simuliert (Vorgabe), keiner (jeder Wert 5.0037 V), an den\n"
     "Modemleitungen einer seriellen Schnittstelle (ohne GERÄT die des Ports),\n"
     "an einem FTDI-Adapter im Bitbang-Modus (mit libftdi gebaut; ID ist die\n"
     "Seriennummer oder VID:PID[:INDEX], ohne sie der erste gefundene)\n"
     "oder die Messwerte einer Aufzeichnung nacheinander (mit ihrer .opt)",
     20, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       const auto kind = hosts::converterKind(value);
       if (!kind) return fail(why, "unbekannter Wandler");
       if (kind == hosts::ConverterKind::FtdiDevice) {
         hosts::FtdiSelector selector;
         if (!hosts::parseFtdiSelector(hosts::converterArgument(value), selector, why))
           return false;
       }
       out.converter = std::string(value);
       return true;
     }},
    {"--ftdi-settle", "", Takes::Value, "MIKROSEKUNDEN",
     "mit --converter ftdi: Pause nach jedem Austausch (Vorgabe 200, so lang\n"
     "wie die Zählschleife bis 2000 auf einem PC ihrer Zeit; 0 bis 100000)",
     25, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       std::uint32_t micros = 0;
       const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), micros);
       if (value.empty() || ec != std::errc{} || end != value.data() + value.size() ||
           micros > hosts::ftdi::kLongestSettleMicros)
         return fail(why, "Mikrosekunden von 0 bis 100000 erwartet");
       out.ftdiSettleMicros = micros;
       return true;
     },
     ForView::No, {}, "--converter ftdi"},
    {"--sim", "", Takes::Value, "KANAL=SIGNAL[,KANAL=SIGNAL...]",
     "Signale des simulierten Wandlers, Kanal 1 bis 8, in Volt: const:V,\n"
     "sine:MITTE:AMPLITUDE:PERIODE, ramp:VON:BIS:DAUER, noise:MITTE:STREUUNG,\n"
     "battery[:DAUER]; Dauern wie 250ms, 1.5s, 90s, 5m, 10h",
     30, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       if (value.empty()) return fail(why, "leere Signalliste");
       // Repeating the option adds to the list instead of replacing it: --sim 1=const:2 --sim
       // 2=const:3 gives 1=const:2,2=const:3. The signals themselves aren't checked here.
       if (!out.sim.empty()) out.sim += ",";
       out.sim += std::string(value);
       return true;
     },
     ForView::No, {}, {}, "--converter replay: (die Aufzeichnung gibt die Werte)"},
    {"--record", "", Takes::Value, "DATEI",
     "hängt jede Messung als CSV-Zeile an DATEI an (Zeit, Dg, Nr, 8 Kanäle);\n"
     "die Einstellungen kommen daneben (DATEI mit .opt statt .csv); mit\n"
     "Datumsfeldern (messung-%Y-%m-%d.csv) eine Datei je Tag",
     70, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.record, value, why, "leerer Dateiname") &&
              (!isDayPattern(value) || checkDayPattern(value, why));
     }},
    {"--options", "", Takes::Value, "DATEI",
     "beginnt mit den Einstellungen einer Optionsdatei statt der Vorgaben", 140, Belongs::Anywhere,
     true,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.options, value, why, "leerer Dateiname");
     },
     ForView::Own},
    {"--alarm", "", Takes::Nothing, "",
     "Warnalarm: ein Wert unter Warnwert minimum oder über Warnwert maximum\n"
     "läutet (Glocke oder Ton und Titel; mit --record auch in .alarms.csv)",
     150, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view, std::string_view, std::string&) {
       out.alarm = true;
       return true;
     }},
    {"--alarm-hysteresis", "", Takes::Value, "V",
     "mit --alarm: Ende erst, wenn der Wert V Volt innerhalb des Warnwerts\n"
     "liegt (zweite Grenze gegen Flattern); Alarm und Ende als zwei Ereignisse",
     151, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       if (!volts(value, out.alarmHysteresis)) return fail(why, "Spannung über 0 bis 5 V erwartet");
       out.alarmPairs = true;
       return true;
     },
     ForView::No, "--alarm"},
    {"--alarm-delay", "", Takes::Value, "DAUER",
     "mit --alarm: Alarm erst, wenn der Wert so lange außerhalb bleibt", 152, Belongs::Anywhere,
     false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       out.alarmPairs = true;
       return alarmDuration(value, out.alarmDelayMs, true, why);
     },
     ForView::No, "--alarm"},
    {"--alarm-clear-delay", "", Takes::Value, "DAUER",
     "mit --alarm: Ende erst, wenn der Wert so lange zurück ist", 153, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       out.alarmPairs = true;
       return alarmDuration(value, out.alarmClearDelayMs, true, why);
     },
     ForView::No, "--alarm"},
    {"--alarm-stale", "", Takes::Value, "DAUER",
     "mit --alarm: so lange kein gültiger Messwert (Wandler stumm, Gerät\n"
     "fort) ist der Alarm \"keine Messwerte\"; der nächste gültige beendet ihn",
     154, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       out.alarmPairs = true;
       return alarmDuration(value, out.alarmStaleMs, false, why);
     },
     ForView::No, "--alarm"},
    {"--alarm-stale-zero", "", Takes::Nothing, "",
     "mit --alarm-stale: 0 V auf jedem Kanal (leerer Bus) ist kein Messwert", 155,
     Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view, std::string_view, std::string&) {
       out.alarmStaleZero = true;
       return true;
     },
     ForView::No, "--alarm-stale DAUER"},
    {"--alarm-rate", "", Takes::Value, "V/DAUER",
     "mit --alarm: ein Kanal, der sich in DAUER um mehr als V Volt ändert,\n"
     "ist ein Alarm (etwa 0.1V/10m)",
     156, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       const std::size_t slash = value.find('/');
       const auto window = slash == std::string_view::npos
                               ? std::nullopt
                               : hosts::parseDuration(value.substr(slash + 1));
       if (slash == std::string_view::npos || !volts(value.substr(0, slash), out.alarmRateVolts) ||
           !window || *window == 0)
         return fail(why, "V/DAUER wie 0.1V/10m erwartet");
       out.alarmRateWindowMs = *window;
       out.alarmPairs = true;
       return true;
     },
     ForView::No, "--alarm"},
    {"--alarm-repeat", "", Takes::Value, "DAUER",
     "mit --alarm: erinnert so oft, solange ein Alarm andauert (nur die\n"
     "Benachrichtigungen; die Liste hält Alarm und Ende)",
     157, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       out.alarmPairs = true;
       return alarmDuration(value, out.alarmRepeatMs, false, why);
     },
     ForView::No, "--alarm"},
    {"--alarm-exec", "", Takes::Value, "BEFEHL",
     "mit --alarm: startet BEFEHL (ohne Shell) bei jedem Ereignis, dieses in\n"
     "ORVENKA_EVENT, ORVENKA_CHANNEL, ORVENKA_VALUE, ORVENKA_TIME ...",
     158, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       out.alarmPairs = true;
       return nonEmpty(out.alarmExec, value, why, "leerer Befehl");
     },
     ForView::No, "--alarm"},
    {"--alarm-exec-limit", "", Takes::Value, "DAUER",
     "mit --alarm-exec: beendet einen Befehl nach DAUER (Vorgabe 10s)", 159, Belongs::Anywhere,
     false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return alarmDuration(value, out.alarmExecLimitMs, false, why);
     },
     ForView::No, "--alarm-exec BEFEHL"},
    {"--alarm-webhook", "", Takes::Value, "URL",
     "mit --alarm: sendet jedes Ereignis als JSON per HTTP-POST an URL (https\n"
     "mit den Zertifikaten des Systems); ntfy:URL oder ntfy.sh: für ntfy",
     160, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       out.alarmPairs = true;
       return nonEmpty(out.alarmWebhook, value, why, "leere URL");
     },
     ForView::No, "--alarm"},
    {"--publish", "", Takes::Value, "mqtt[s]://[BENUTZER@]RECHNER[:PORT]/TOPIC",
     "sendet jede Messung an einen MQTT-Broker (TOPIC/samples, Status in\n"
     "TOPIC/status, mit --alarm Alarme in TOPIC/alarms); Passwort aus\n"
     "ORVENKA_MQTT_PASSWORD; mqtts:// mit TLS (Zertifikate des Systems)",
     80, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.publish, value, why, "leere URL");
     }},
    {"--publish-ca", "", Takes::Value, "DATEI",
     "prüft den Broker von mqtts:// mit dem CA-Zertifikat DATEI", 90, Belongs::Publish, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.publishCa, value, why, "leerer Dateiname");
     }},
    {"--publish-queue", "", Takes::Value, "N",
     "hält bis zu N Nachrichten, solange der Broker fehlt (Vorgabe 3600),\n"
     "dann fallen die ältesten weg und werden gezählt",
     100, Belongs::Publish, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       std::size_t n = 0;
       const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
       if (ec != std::errc{} || end != value.data() + value.size() || n < 1 || n > kMaxPublishQueue)
         return fail(why, "Anzahl Nachrichten von 1 bis 100000 erwartet");
       out.publishQueue = n;
       return true;
     }},
    {"--publish-retry", "", Takes::Nothing, "",
     "ein Broker, der beim Start fehlt oder ablehnt, ist nur eine Warnung", 110, Belongs::Publish,
     false,
     [](CommandLine& out, std::string_view, std::string_view, std::string&) {
       out.publishRetry = true;
       return true;
     }},
    {"--publish-format", "", Takes::Value, "json|influx",
     "Messungen als JSON (Vorgabe) oder als Zeilen des InfluxDB-Protokolls", 120, Belongs::Publish,
     false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       if (value == "json") {
         out.publishFormat = hosts::PublishFormat::Json;
       } else if (value == "influx") {
         out.publishFormat = hosts::PublishFormat::Influx;
       } else {
         return fail(why, "json oder influx erwartet");
       }
       return true;
     }},
    {"--publish-discovery", "", Takes::Nothing, "",
     "meldet die Kanäle Home Assistant (MQTT-Discovery unter homeassistant/)", 130,
     Belongs::Publish, false,
     [](CommandLine& out, std::string_view, std::string_view, std::string&) {
       out.publishDiscovery = true;
       return true;
     }},
    {"--graphics", "", Takes::Value, hosts::kGraphicsChoices,
     "wie das Terminal das Diagramm zeigt: fragt das Terminal (Vorgabe), als\n"
     "Kitty- oder Sixel-Bild, als Strichbild in Zeichen (Braille) oder in\n"
     "Halbblöcken; ORVENKA_GRAPHICS tut dasselbe, die Option geht vor",
     165, Belongs::Terminal, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       out.graphics = parseGraphics(value);
       if (!out.graphics) return fail(why, "unbekannte Grafikart (" + graphicsNames(", ") + ")");
       return true;
     },
     ForView::Display},
    {"--script", "", Takes::Value, "DATEI",
     "Lauf ohne Anzeige nach dem Skript DATEI (key, type, line, wait, until,\n"
     "snapshot, quit); ohne --display gilt --display headless",
     40, Belongs::Headless, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.script, value, why, "leerer Dateiname");
     },
     ForView::Display},
    {"--clock", "", Takes::Value, "HH:MM:SS[.cc]",
     "Startzeit der virtuellen Uhr eines Laufs ohne Anzeige (Vorgabe 12:00:00)", 50,
     Belongs::Headless, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       const auto t = hosts::parseTimeOfDay(value);
       if (!t) return fail(why, "ungültige Uhrzeit (HH:MM:SS oder HH:MM:SS.cc)");
       out.clockHundredths = *t;
       return true;
     },
     ForView::Display},
    {"--snapshot-dir", "", Takes::Value, "ORDNER",
     "Ordner für die Bilder von snapshot (NAME.txt, .attr, .png; Vorgabe .)", 60, Belongs::Headless,
     false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.snapshotDir, value, why, "leerer Ordnername");
     },
     ForView::Display},
    {"--render", "", Takes::TwoValues, "DATEI.csv BILD.png",
     "zeichnet das Diagramm des letzten Laufs einer Aufzeichnung als PNG,\n"
     "ohne Anzeige (mit ihrer .opt oder --options)",
     0, Belongs::Anywhere, true,
     [](CommandLine& out, std::string_view value, std::string_view second, std::string& why) {
       out.renderRecording = std::string(value);
       out.renderPicture = std::string(second);
       if (value.empty() || second.empty()) return fail(why, "leerer Dateiname");
       return true;
     }},
    {"--view", "", Takes::Value, "DATEI.csv",
     "zeigt eine ganze Aufzeichnung auf einer Zeitachse, jede Spitze sichtbar\n"
     "(Tasten in der untersten Zeile; was der Rekorder anhängt, kommt dazu);\n"
     "mehrere Dateien oder ein Muster ('keller-*.csv') sind eine Zeitachse",
     0, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.viewRecording, value, why, "leerer Dateiname");
     },
     ForView::Own},
    {"--png", "", Takes::Value, "BILD.png",
     "mit --view: schreibt das Bild der Ansicht als PNG, ohne Anzeige", 0, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.viewPicture, value, why, "leerer Dateiname");
     },
     ForView::Own, {}, "--view"},
    {"--csv", "", Takes::Value, "AUSZUG.csv",
     "mit --view: schreibt die Messungen von --from bis vor --to als\n"
     "Aufzeichnung (mit ihrer .opt daneben), ohne Anzeige; eine bestehende\n"
     "Datei bleibt, wie sie ist",
     0, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.viewCsv, value, why, "leerer Dateiname");
     },
     ForView::Own, {}, "--view", "--png"},
    {"--from", "", Takes::Value, "ZEIT",
     "mit --png oder --csv: Anfang der Ansicht, JJJJ-MM-TTTHH:MM[:SS[.cc]]\n"
     "oder HH:MM[:SS[.cc]] (ab dem ersten Tag der Aufzeichnung)",
     0, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return nonEmpty(out.viewFrom, value, why, "leere Zeit");
     },
     ForView::Own, {}, "--png|--csv"},
    {"--to", "", Takes::Value, "ZEIT", "mit --png oder --csv: Ende der Ansicht, ebenso", 0,
     Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view,
        std::string& why) { return nonEmpty(out.viewTo, value, why, "leere Zeit"); },
     ForView::Own, {}, "--png|--csv"},
    {"--size", "", Takes::Value, "BREITExHÖHE",
     "mit --png: Größe des Bildes in Punkten (Vorgabe 640x480)", 0, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       const std::size_t x = value.find('x');
       // Below 320 x 240 the header, the plot and the legend would stand over each other.
       const auto number = [](std::string_view s, int& v, int least) {
         const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
         return !s.empty() && ec == std::errc{} && end == s.data() + s.size() && v >= least &&
                v <= 8192;
       };
       if (x == std::string_view::npos || !number(value.substr(0, x), out.viewWidth, 320) ||
           !number(value.substr(x + 1), out.viewHeight, 240))
         return fail(why, "Größe BREITExHÖHE von 320x240 bis 8192x8192 erwartet");
       return true;
     },
     ForView::Own, {}, "--png"},
    {"--service", "", Takes::Nothing, "",
     "Dienst ohne Anzeige und Tasten auf der echten Uhr: misst sofort im\n"
     "Dauerbetrieb nach --record (Pflicht), setzt eine Aufzeichnung fort,\n"
     "meldet sich über NOTIFY_SOCKET (READY, STATUS, WATCHDOG);\n"
     "Ende mit SIGTERM",
     170, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view, std::string_view, std::string&) {
       out.service = true;
       return true;
     },
     ForView::No, "--record DATEI (wohin der Dienst aufzeichnet)"},
    {"--keep-free", "", Takes::Value, "N[MB|GB]",
     "mit --record: schreibt nicht mehr, solange weniger als N (MB ohne\n"
     "Einheit) frei sind; mit --service zählt es die Zeilen bis dahin, sonst\n"
     "endet das Programm mit Laufzeitfehler 101",
     75, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return takeSize(value, out.keepFreeBytes, why);
     },
     ForView::No, "--record DATEI (wohin geschrieben wird)"},
    {"--record-max-size", "", Takes::Value, "N[MB|GB]",
     "mit --record: höchstens N (MB ohne Einheit) je Datei, dann geht es in\n"
     "der nächsten nummerierten Datei weiter (DATEI.1.csv, DATEI.2.csv ...)",
     76, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view value, std::string_view, std::string& why) {
       return takeSize(value, out.recordMaxBytes, why);
     },
     ForView::No, "--record DATEI (wohin geschrieben wird)"},
    {"--help", "-h", Takes::Nothing, "", "zeigt diese Hilfe", 180, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view, std::string_view, std::string&) {
       // Sets a flag and lets the parsing go on, so a bad option after --help is still an error.
       out.help = true;
       return true;
     }},
    {"--list-converters", "", Takes::Nothing, "",
     "nennt die seriellen Schnittstellen mit Treiber und die FTDI-Adapter", 175, Belongs::Anywhere,
     false,
     [](CommandLine& out, std::string_view, std::string_view, std::string&) {
       out.listConverters = true;
       return true;
     }},
    {"--version", "", Takes::Nothing, "", "zeigt die Version", 190, Belongs::Anywhere, false,
     [](CommandLine& out, std::string_view, std::string_view, std::string&) {
       out.version = true;
       return true;
     }},
};
// clang-format on

const Option* findOption(std::string_view name) {
  for (const Option& o : kOptions) {
    // Without the test for an empty alias, an empty argument would match the first row that has
    // none.
    if (name == o.name || (!o.alias.empty() && name == o.alias)) return &o;
  }
  // parseCommandLine turns this into an error message. buildUsage dereferences the result
  // directly, so each name it looks up needs a row in kOptions.
  return nullptr;
}

// One option of an `onlyWith` or `notWith` list: "--converter replay: (die Aufzeichnung ...)".
struct Partner {
  std::string_view text;   // the whole, as the message names it
  std::string_view name;   // "--converter"
  std::string_view value;  // "replay:": the value begins so; empty: any value
};

std::vector<Partner> partnersOf(std::string_view list) {
  std::vector<Partner> partners;
  while (!list.empty()) {
    const std::size_t bar = list.find('|');
    Partner p;
    p.text = list.substr(0, bar);
    list = bar == std::string_view::npos ? std::string_view{} : list.substr(bar + 1);
    const std::size_t blank = p.text.find(' ');
    p.name = p.text.substr(0, blank);
    if (blank != std::string_view::npos && p.text[blank + 1] != '(') {
      const std::string_view rest = p.text.substr(blank + 1);
      p.value = rest.substr(0, rest.find(' '));
    }
    partners.push_back(p);
  }
  return partners;
}

// The partners of an option's `notWith` and of its class's.
std::vector<Partner> notWithOf(const Option& o) {
  std::vector<Partner> partners = partnersOf(o.notWith);
  for (const Partner& p : partnersOf(kViewClasses[static_cast<std::size_t>(o.view)]))
    partners.push_back(p);
  return partners;
}

// The options of a command line as given: where each first stands, and its last value.
struct Given {
  std::array<int, std::size(kOptions)> at{};  // its place in argv; 0: not given
  std::array<std::string_view, std::size(kOptions)> value{};

  static std::size_t index(const Option& o) { return static_cast<std::size_t>(&o - kOptions); }
  bool has(const Option& o) const { return at[index(o)] != 0; }
  // Whether the partner is given, with a value as it says: "ftdi" takes "ftdi" and "ftdi:ID".
  bool has(const Partner& p) const {
    const Option* o = findOption(p.name);
    if (o == nullptr || !has(*o)) return false;
    const std::string_view v = value[index(*o)];
    return p.value.empty() ||
           (v.starts_with(p.value) &&
            (p.value.ends_with(':') || v.size() == p.value.size() || v[p.value.size()] == ':'));
  }
  // The options given, the first given first.
  std::vector<const Option*> inOrder() const {
    std::vector<const Option*> options;
    for (const Option& o : kOptions) {
      if (has(o)) options.push_back(&o);
    }
    std::stable_sort(options.begin(), options.end(), [this](const Option* a, const Option* b) {
      return at[index(*a)] < at[index(*b)];
    });
    return options;
  }
  // What of ONLY is missing, for "gilt nur mit": empty when one of its options is given. When
  // each of them is given only with the same options, and those are missing too, those are
  // what is missing ("--size" without "--view" is only with "--view", not "--png").
  std::string missing(std::string_view only) const {
    const std::vector<Partner> partners = partnersOf(only);
    std::string text;
    for (const Partner& p : partners) {
      if (has(p)) return {};
      text += (text.empty() ? "" : " oder ") + std::string(p.text);
    }
    const Option* first = partners.empty() ? nullptr : findOption(partners[0].name);
    if (first == nullptr || first->onlyWith.empty()) return text;
    for (const Partner& p : partners) {
      const Option* o = findOption(p.name);
      if (!p.value.empty() || o == nullptr || o->onlyWith != first->onlyWith) return text;
    }
    const std::string deeper = missing(first->onlyWith);
    return deeper.empty() ? text : deeper;
  }
};

// The first rule of the rows that the options given break, with its message: an option not
// given with another of a value first, then an option given without what it goes with, then
// one given with what it does not go with, in the order of the rows of those; among the
// options that break a rule, the one given first.
bool checkPartners(const Given& given, std::string& error) {
  const std::vector<const Option*> options = given.inOrder();
  for (const Option* o : options) {
    for (const Partner& p : notWithOf(*o)) {
      if (!p.value.empty() && given.has(p)) {
        error = "Option " + std::string(o->name) + " gilt nicht mit " + std::string(p.text);
        return false;
      }
    }
  }
  for (const Option* o : options) {
    if (o->onlyWith.empty()) continue;
    const std::string missing = given.missing(o->onlyWith);
    if (!missing.empty()) {
      error = "Option " + std::string(o->name) + " gilt nur mit " + missing;
      return false;
    }
  }
  for (const Option& partner : kOptions) {
    if (!given.has(partner)) continue;
    for (const Option* o : options) {
      for (const Partner& p : notWithOf(*o)) {
        if (p.value.empty() && p.name == partner.name) {
          error = "Option " + std::string(o->name) + " gilt nicht mit " + std::string(p.text);
          return false;
        }
      }
    }
  }
  return true;
}

// "[--name VALUES]" for the usage.
std::string usageItem(const Option& o) {
  // The brackets mark the item as optional: --clock gives [--clock HH:MM:SS[.cc]], --help gives
  // [--help].
  std::string item = "[" + std::string(o.name);
  if (!o.values.empty()) item += " " + std::string(o.values);
  return item + "]";
}

// Characters of UTF-8 TEXT (for the usage's line width).
std::size_t columns(std::string_view text) {
  std::size_t n = 0;
  // Counts the bytes that begin a character and passes over the continuation bytes 10xxxxxx.
  // BREITExHÖHE has 12 bytes, but the second byte of Ö isn't counted, which leaves 11.
  for (const char c : text)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// ITEMS after START on lines of at most 80 columns, each further line indented to the blank
// that ends START.
std::string wrapped(std::string_view start, const std::vector<std::string>& items) {
  // `start` must hold at least one character, as the subtraction would wrap for an empty one. A
  // start of 16 columns gives an indent of 15.
  const std::string indent(columns(start) - 1, ' ');
  std::string text(start);
  std::size_t width = columns(start);
  bool first = true;
  for (const std::string& item : items) {
    // Every item but the first on its line also needs the blank before it.
    const std::size_t need = columns(item) + (first ? 0 : 1);
    // A line may fill exactly 80 columns: at width 70 an item that needs 10 stays, one that needs
    // 11 moves down. An item that is first on its line is placed even if it's too long, so a line
    // is never left empty.
    if (!first && width + need > 80) {
      text += "\n" + indent;
      width = indent.size();
      // The item now opens a line, so the steps below neither write nor count a blank before it.
      first = true;
    }
    if (!first) text += " ";
    text += item;
    width += columns(item) + (first ? 0 : 1);
    first = false;
  }
  return text + "\n";
}

std::string buildUsage() {
  std::vector<const Option*> first;
  for (const Option& o : kOptions) {
    if (o.usageRank > 0) first.push_back(&o);
  }
  std::stable_sort(first.begin(), first.end(),
                   [](const Option* a, const Option* b) { return a->usageRank < b->usageRank; });
  std::vector<std::string> items;
  for (const Option* o : first)
    items.push_back(usageItem(*o));
  const Option& render = *findOption("--render");
  std::vector<std::string> renderItems{std::string(render.name) + " " + std::string(render.values)};
  for (const Option& o : kOptions) {
    if (o.withRender && &o != &render) renderItems.push_back(usageItem(o));
  }
  // The viewer's form: the recording, what it takes on any display, then a group for each
  // option given only with --view, with the options given only with that one inside.
  const Option& view = *findOption("--view");
  std::vector<std::string> viewItems{std::string(view.name) + " " + std::string(view.values)};
  for (const Option& o : kOptions) {
    if (&o != &view && o.view != ForView::No && o.belongs == Belongs::Anywhere &&
        o.onlyWith.empty())
      viewItems.push_back(usageItem(o));
  }
  const auto onlyWithIt = [](const Option& o, std::string_view name) {
    for (const Partner& p : partnersOf(o.onlyWith)) {
      if (p.name == name) return true;
    }
    return false;
  };
  for (const Option& group : kOptions) {
    if (!onlyWithIt(group, view.name)) continue;
    std::string item = usageItem(group);
    item.pop_back();
    for (const Option& inside : kOptions) {
      if (onlyWithIt(inside, group.name)) item += " " + usageItem(inside);
    }
    viewItems.push_back(item + "]");
  }
  return wrapped("Aufruf: orvenka ", items) + wrapped("       orvenka ", renderItems) +
         wrapped("       orvenka ", viewItems);
}

// The help's lines of the command keys, from their table (records/command_keys.h): a line for
// each menu head with its items after it, the bar item beside it at column 62, then a line for
// the frame's key.
std::string keyLines() {
  constexpr std::size_t kBarColumn = 62;
  std::string text =
      "Tasten im Programm (Alt und der rote Buchstabe; jede gilt auch ohne ihr Menü):\n";
  std::string line;
  bool afterHead = false;
  const auto endLine = [&] {
    if (!line.empty()) text += line + "\n";
    line.clear();
  };
  for (const CommandKey& k : commandKeys()) {
    const std::string name = "Alt-" + std::string(1, static_cast<char>(k.letter - 'a' + 'A')) +
                             " " + std::string(k.help);
    switch (k.place) {
      case KeyPlace::MenuHead:
        endLine();
        line = "  " + name + ":";
        afterHead = true;
        break;
      case KeyPlace::MenuItem:
        line += (afterHead ? " " : ", ") + name;
        afterHead = false;
        break;
      case KeyPlace::BarItem:
        line.resize(std::max(kBarColumn, line.size() + 1), ' ');
        line += name;
        break;
      case KeyPlace::Frame:
        endLine();
        line = "  " + name;
        break;
    }
  }
  endLine();
  return text;
}

std::string buildHelp() {
  // Each option with its explanation, then the command keys; 80 columns.
  std::string text = "Optionen:\n";
  for (const Option& o : kOptions) {
    text += "  " + std::string(o.name);
    if (!o.alias.empty()) text += ", " + std::string(o.alias);
    if (!o.values.empty()) text += " " + std::string(o.values);
    text += "\n";
    std::size_t at = 0;
    while (at <= o.help.size()) {
      const std::size_t end = std::min(o.help.find('\n', at), o.help.size());
      text += "        " + std::string(o.help.substr(at, end - at)) + "\n";
      at = end + 1;
    }
  }
  return text + "\n" + keyLines() + "\n" +
         "Exit-Status: 0 Ende, 2 falscher Aufruf oder keine Anzeige, 3 4 5 101 160\n"
         "Laufzeitfehler (die Meldung nennt ihn), 128 + Signal (130 Strg-C, 143 SIGTERM)\n";
}

}  // namespace

std::string graphicsNames(std::string_view separator) {
  return hosts::graphicsModeNames(separator);
}

const char* usageText() {
  // Built at the first call and kept until the program ends, so the returned pointer stays valid
  // for the caller.
  static const std::string text = buildUsage();
  return text.c_str();
}

const char* helpText() {
  // Kept in the same way as the usage, since the caller gets a bare pointer into it.
  static const std::string text = buildHelp();
  return text.c_str();
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  std::string_view headlessOption;   // the first option given that only a headless run uses
  std::string_view otherThanRender;  // the first option given that a render does not take
  std::string_view publishOption;    // the first option given that only --publish uses
  std::string_view terminalOption;   // the first option given that only the terminal uses
  Given given;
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
    const Option* option = findOption(arg);
    if (option == nullptr) {
      error = "unbekannte Option " + std::string(argv[i]);
      return false;
    }
    std::string_view second;
    switch (option->takes) {
      case Takes::Nothing:
        if (hasValue) {
          error =
              "Option " + std::string(arg) + ": erwartet keinen Wert '" + std::string(value) + "'";
          return false;
        }
        break;
      case Takes::Value:
        if (!hasValue && i + 1 >= argc) {
          error = "Option " + std::string(arg) + " braucht einen Wert";
          return false;
        }
        if (!hasValue) value = argv[++i];
        break;
      case Takes::TwoValues:
        if (hasValue || i + 2 >= argc) {
          error =
              "Option " + std::string(arg) + " braucht zwei Werte: " + std::string(option->values);
          return false;
        }
        value = argv[++i];
        second = argv[++i];
        break;
    }
    std::string why;
    if (!option->take(out, value, second, why)) {
      error = "Option " + std::string(arg) + ": " + why + " '" + std::string(value) + "'";
      return false;
    }
    // --view takes the names after its first too: several recordings as one timeline.
    if (std::string_view(option->name) == "--view") {
      while (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0')
        out.viewMore.emplace_back(argv[++i]);
    }
    if (!given.has(*option)) given.at[Given::index(*option)] = i;
    given.value[Given::index(*option)] = value;
    if (option->belongs == Belongs::Headless && headlessOption.empty()) headlessOption = arg;
    if (option->belongs == Belongs::Terminal && terminalOption.empty()) terminalOption = arg;
    if (option->belongs == Belongs::Publish && publishOption.empty()) publishOption = arg;
    if (!option->withRender && otherThanRender.empty()) otherThanRender = arg;
  }
  if (!checkPartners(given, error)) return false;
  if (!out.renderRecording.empty() && !otherThanRender.empty()) {
    error = "Option " + std::string(otherThanRender) + " gilt nicht mit --render";
    return false;
  }
  // Every option given that needs another, in the table's order (one may need one that needs
  // a third: --alarm-stale-zero, --alarm-stale, --alarm).
  for (const Option& needing : kOptions) {
    if (needing.needs.empty() || !given.has(needing)) continue;
    const std::string_view needed = needing.needs.substr(0, needing.needs.find(' '));
    const Option* other = findOption(needed);
    if (!other || !given.has(*other)) {
      error = "Option " + std::string(needing.name) + " braucht " + std::string(needing.needs);
      return false;
    }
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
  if (!terminalOption.empty() && out.display && out.display != Display::Terminal) {
    error = "Option " + std::string(terminalOption) + " gilt nur mit --display terminal";
    return false;
  }
  return true;
}

std::optional<Graphics> parseGraphics(std::string_view name) {
  return hosts::graphicsModeNamed(name);
}

bool graphicsOf(const CommandLine& cl, const char* environment, Graphics& choice,
                std::string& error) {
  // Set first, so that the choice is defined on every way out, also after an error.
  choice = Graphics::Auto;
  // The option wins before the environment is looked at, so an unknown name in the variable does
  // no harm when --graphics is given.
  if (cl.graphics) {
    choice = *cl.graphics;
    return true;
  }
  // A missing variable and an empty one both mean no wish, which leaves Auto.
  if (!environment || *environment == '\0') return true;
  const auto fromEnvironment = parseGraphics(environment);
  if (!fromEnvironment) {
    error = std::string("ORVENKA_GRAPHICS: unbekannte Grafikart '") + environment + "' (" +
            graphicsNames(", ") + ")";
    return false;
  }
  choice = *fromEnvironment;
  return true;
}

}  // namespace app
