// Key dispatch: Alt-letter commands and Esc, the display switches and the orderly end.
#include "core/key_dispatch.h"

#include "core/main_loop.h"
#include "core/settings.h"
#include "diagram/diagram_frame.h"
#include "files/settings_files.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/halt.h"
#include "ui_text/frame_menus.h"
#include "ui_text/info_screen.h"
#include "ui_text/options_form.h"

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
    if (keyCode == 27 && submenuOpen) drawFrame();
    return;
  }
  switch (keyCode) {
    case 32:  // Alt-D: Datei
      showFileMenu();
      break;
    case 25:  // Alt-P: Speichern
      writeDataFile();
      break;
    case 38:  // Alt-L: Laden
      showLoadPlaceholder();
      break;
    case 24:  // Alt-O: Option
      runOptionsForm();
      break;
    case 31:  // Alt-S: Start, only between runs
      if (RunState.empty()) showStartMenu();
      break;
    case 18:  // Alt-E: Neu; a pending START, STOP or WEITER is never replaced
      if (RunState.empty()) {
        RunState = "START";
        drawFrame();
        submenuOpen = false;
      }
      break;
    case 17:  // Alt-W: Weiter, once a run has taken samples
      if (RunState.empty() && sampleNo > 0) {
        RunState = "WEITER";
        drawFrame();
        submenuOpen = false;
      }
      break;
    case 20:  // Alt-T: Stop, in any state
      RunState = "STOP";
      break;
    case 30:  // Alt-A: Anzeige
      showDisplayMenu();
      break;
    case 49:  // Alt-N: Analog
      switchToAnalog();
      break;
    case 34:  // Alt-G: Diagramm
      switchToDiagram();
      break;
    case 23:  // Alt-I: Info
      showInfoScreen();
      break;
    case 48:  // Alt-B: Beenden
      endProgram();
    case 45:  // Alt-X: "Alt-X = ENDE" in the frame's bottom line
      endProgram();
    default:  // every other extended key does nothing
      break;
  }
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
