// The menu bar and the Start menu on the graphics surface.
#include "ui_text/graphics_menus.h"

#include "core/settings.h"

void drawGraphicsMenuBar() {}

void showGraphicsStartMenu() {
  submenuOpen = true;
}
