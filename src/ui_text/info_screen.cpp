// The information screen: the features still in progress and the sampling rates.
#include "ui_text/info_screen.h"

#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "ui_text/frame_menus.h"

using platform::operator""_cp;

namespace {

struct InfoLine {
  int row;
  std::string_view text;
};

// Each line starts at column 5 inside the frame; row 6 stays blank and row 18 holds one blank.
constexpr InfoLine kInfoLines[] = {
    {5, "                           Info"},
    {7, "  Folgendes geht noch nicht (in Arbeit):"},
    {8, "* LADEN und SPEICHERN von Daten geht noch nicht"},
    {9, "* Laden der Optionen geht noch nicht"},
    {10, "* Bei MenuOption: Wert X-Achse: H=Stunde M=Minute S=Sekunde"},
    {11, "*   1 Punkt in 90 sec = 15h   ->   wird wohl nichts"},
    {12, "    1 Punkt  je min   = 10h   ->   läuft schon "_cp},
    {13, "    1 Punkt  je sec   = 10min ->   läuft schon "_cp},
    {14, "   10 Punkte je sec   =  1min"},
    {15, "  100 Punkte je sec   =  6sec -> das maximale !!! bei 1? Kanal"},
    {16, "* Bei MenuOption: akustisches Warnsignal für Warn-Wert min/max"_cp},
    {17, "* Bei MenuOption: Differenzmessung AN/AUS"},
};

}  // namespace

// Returns at once: the page stays until something draws over it (a menu, Esc, the next
// sample of a running measurement).
void showInfoScreen() {
  drawFrame();
  for (const InfoLine& line : kInfoLines) {
    gotoXY(5, line.row);
    writeText(line.text);
  }
  gotoXY(5, 18);
  writeChar(' ');
  gotoXY(5, 19);
  writeText("* bei SPEICHERN/LADEN der Daten die Optionen mitspeichern/laden");
}
