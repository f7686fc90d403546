// Key dispatch: Alt-letter commands and Esc, the display switches and the orderly end.
#include "core/key_dispatch.h"

#include "core/main_loop.h"
#include "core/settings.h"
#include "diagram/diagram_frame.h"
#include "files/settings_files.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/halt.h"
#include "platform/machine.h"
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

void dispatchKey() {
  if (!extendedKey) {
    if (keyCode == 27 && submenuOpen) drawFrame();
    return;
  }
  switch (keyCode) {
    case 32:  // Alt-D
      showFileMenu();
      break;
    case 25:  // Alt-P
      writeDataFile();
      break;
    case 38:  // Alt-L
      showLoadPlaceholder();
      break;
    case 24:  // Alt-O
      runOptionsForm();
      break;
    case 31:  // Alt-S
      if (RunState.empty()) showStartMenu();
      break;
    case 18:  // Alt-E
      if (RunState.empty()) {
        RunState = "START";
        drawFrame();
        submenuOpen = false;
      }
      break;
    case 17:  // Alt-W
      if (RunState.empty() && sampleNo > 0) {
        RunState = "WEITER";
        drawFrame();
        submenuOpen = false;
      }
      break;
    case 20:  // Alt-T
      RunState = "STOP";
      break;
    case 30:  // Alt-A
      showDisplayMenu();
      break;
    case 49:  // Alt-N
      switchToAnalog();
      break;
    case 34:  // Alt-G
      switchToDiagram();
      break;
    case 23:  // Alt-I
      showInfoScreen();
      break;
    case 48:  // Alt-B
    case 45:  // Alt-X
      endProgram();
    default:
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
  if (!platform::machine().surface.isOpen()) {
    // The surface did not open: stay with the text screen, which drawDiagramFrame has
    // cleared, and show the failure where the user sees it.
    settings.displayMode = "A";
    drawMenuBar();
    drawFrame();
    gotoXY(3, 5);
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
