// Key dispatch: Alt-letter commands and Esc, the display switches and the orderly end.
#include "core/key_dispatch.h"

#include "core/main_loop.h"
#include "diagram/diagram_frame.h"
#include "files/settings_files.h"
#include "platform/console.h"
#include "platform/dos_keys.h"
#include "platform/graphics.h"
#include "platform/halt.h"
#include "records/settings.h"
#include "ui_text/frame_menus.h"
#include "ui_text/info_screen.h"
#include "ui_text/options_form.h"

namespace scan = platform::scan;

void readKey() {
  const char c = readKeyChar();
  if (c == 0) {
    keyCode = static_cast<std::uint8_t>(readKeyChar());
    extendedKey = true;
  } else {
    keyCode = static_cast<std::uint8_t>(c);
    extendedKey = false;
  }
}

// Plain keys: only Esc acts, and only once a menu has been shown; the frame redraw removes the
// menu (or the Laden text, the info page, the form) and leaves the menu bar alone. Extended
// keys: the Alt commands, each code matching one row at most; the menus only show these keys,
// so every command works whether its menu is open or not.
void dispatchKey() {
  if (!extendedKey) {
    if (keyCode == platform::key::kEsc && submenuOpen) drawFrame();
    return;
  }
  switch (keyCode) {
    case scan::altLetter('d'):  // Alt-D: Datei
      showFileMenu();
      break;
    case scan::altLetter('p'):  // Alt-P: Speichern
      saveDataFile();
      break;
    case scan::altLetter('l'):  // Alt-L: Laden
      showLoadPlaceholder();
      break;
    case scan::altLetter('o'):  // Alt-O: Option
      runOptionsForm(writeOptionsFile);
      break;
    case scan::altLetter('s'):  // Alt-S: Start, only between runs
      if (RunState.empty()) showStartMenu();
      break;
    case scan::altLetter('e'):  // Alt-E: Neu; a pending START, STOP or WEITER is never replaced
      if (RunState.empty()) {
        RunState = kRunStart;
        drawFrame();
        submenuOpen = false;
      }
      break;
    case scan::altLetter('w'):  // Alt-W: Weiter, once a run has taken samples
      if (RunState.empty() && sampleNo > 0) {
        RunState = kRunWeiter;
        drawFrame();
        submenuOpen = false;
      }
      break;
    case scan::altLetter('t'):  // Alt-T: Stop, in any state
      RunState = kRunStop;
      break;
    case scan::altLetter('a'):  // Alt-A: Anzeige
      showDisplayMenu();
      break;
    case scan::altLetter('n'):  // Alt-N: Analog
      switchToAnalog();
      break;
    case scan::altLetter('g'):  // Alt-G: Diagramm
      switchToDiagram();
      break;
    case scan::altLetter('i'):  // Alt-I: Info
      showInfoScreen();
      break;
    case scan::altLetter('b'):  // Alt-B: Beenden
      endProgram();
    case scan::altLetter('x'):  // Alt-X: "Alt-X = ENDE" in the frame's bottom line
      endProgram();
    default:  // every other extended key does nothing
      break;
  }
}

void saveDataFile() {
  showSaveNotice();
  writeDataFile();
}

void switchToAnalog() {
  closeGraphics();
  settings.displayMode = "A";
  drawMenuBar();
  drawFrame();
  submenuOpen = true;
}

void switchToDiagram() {
  drawFrame();
  settings.displayMode = "D";
  drawDiagramFrame();
  if (!graphicsOpen()) {
    // The surface did not open. The graphics menu bar, the Start menu and the plotting need an
    // open surface, so go back to the text readout: drawDiagramFrame has cleared the text
    // screen, so redraw it whole and put the failure inside the frame, where it stays until
    // Esc or the next frame redraw (a running readout writes from row 5 column 35 and from
    // row 8 on, clear of it).
    settings.displayMode = "A";
    drawMenuBar();
    drawFrame();
    gotoXY(5, 5);
    writeText("Grafikfehler");
    submenuOpen = true;
    return;
  }
  drawMenuBar();
  submenuOpen = true;
}

void endProgram() {
  setTextColour(7);
  setTextBackground(0);
  writeChar(' ');
  writeLineEnd();
  haltProgram(0);
}
