// The text frame, the menu bar and the pull-down menus on the text console.
#include "ui_text/frame_menus.h"

#include "core/settings.h"
#include "ui_text/graphics_menus.h"

void drawFrame() {}

void drawMenuBar() {
  if (settings.displayMode == "D") {
    drawGraphicsMenuBar();
    return;
  }
}

void showFileMenu() {
  submenuOpen = true;
}
void showDisplayMenu() {
  submenuOpen = true;
}

void showStartMenu() {
  if (settings.displayMode == "D") {
    showGraphicsStartMenu();
    return;
  }
  submenuOpen = true;
}

void showLoadPlaceholder() {
  submenuOpen = true;
}
