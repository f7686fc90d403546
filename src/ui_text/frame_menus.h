// The text frame, the menu bar and the pull-down menus.
#pragma once

// The frame colours: light green on a background that the console shows as magenta.
inline constexpr int kFrameText = 10;
inline constexpr int kFrameBackground = 13;

void drawFrame();
void drawMenuBar();
void showFileMenu();
void showDisplayMenu();
void showStartMenu();
void showLoadPlaceholder();
// The data file command's notice: the frame, "Speichern" over its separator line; a menu shows.
void showSaveNotice();
// The frame colours as the console's current colours.
void setFrameColours();

// The run item of the text menu bar as Stop (black on light grey, the t of Alt-T in red), over
// Start; the console colours are left as the item's last write set them.
void drawStopItem();
