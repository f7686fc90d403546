// The text frame, the menu bar and the pull-down menus.
#pragma once

void drawFrame();
void drawMenuBar();
void showFileMenu();
void showDisplayMenu();
void showStartMenu();
void showLoadPlaceholder();

// Whether a run is starting or on: the menu bar then shows Stop instead of Start.
bool runStartingOrOn();
// The run item of the text menu bar as Stop (black on light grey, the t of Alt-T in red), over
// Start; the console colours are left as the item's last write set them.
void drawStopItem();
