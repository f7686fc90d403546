// Key dispatch: Alt-letter commands and Esc, the display switches and the orderly end.
#include "core/key_dispatch.h"

#include "core/main_loop.h"
#include "diagram/diagram_frame.h"
#include "files/settings_files.h"
#include "platform/console.h"
#include "platform/dos_keys.h"
#include "platform/graphics.h"
#include "platform/halt.h"
#include "records/command_keys.h"
#include "records/settings.h"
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
// keys: the Alt commands of the key table (records/command_keys.h), each code one key's; the
// menus only show these keys, so every command works whether its menu is open or not.
void dispatchKey() {
  if (!extendedKey) {
    if (keyCode == platform::key::kEsc && submenuOpen) drawFrame();
    return;
  }
  const CommandKey* key = commandKeyOf(keyCode);
  if (key == nullptr) return;  // every other extended key does nothing
  switch (key->command) {
    case Command::FileMenu:
      showFileMenu();
      break;
    case Command::SaveDataFile:
      saveDataFile();
      break;
    case Command::LoadPlaceholder:
      showLoadPlaceholder();
      break;
    case Command::OptionsForm:
      runOptionsForm(writeOptionsFile);
      break;
    case Command::StartMenu:  // only between runs
      if (RunState.empty()) showStartMenu();
      break;
    case Command::NewRun:  // a pending START, STOP or WEITER is never replaced
      if (RunState.empty()) {
        RunState = kRunStart;
        drawFrame();
        submenuOpen = false;
      }
      break;
    case Command::ResumeRun:  // once a run has taken samples
      if (RunState.empty() && sampleNo > 0) {
        RunState = kRunWeiter;
        drawFrame();
        submenuOpen = false;
      }
      break;
    case Command::StopRun:  // in any state
      RunState = kRunStop;
      break;
    case Command::DisplayMenu:
      showDisplayMenu();
      break;
    case Command::Analog:
      switchToAnalog();
      break;
    case Command::Diagram:
      switchToDiagram();
      break;
    case Command::Info:
      showInfoScreen();
      break;
    case Command::EndFromMenu:  // Beenden in the Datei menu
    case Command::End:          // "Alt-X = ENDE" in the frame's bottom line
      endProgram();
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
