// The graphics variants of the menu bar and the Start menu, drawn on the diagram's surface.
#pragma once

// The Start menu's box below the bar, corners included, in pixels.
inline constexpr int kStartMenuLeft = 125;
inline constexpr int kStartMenuTop = 13;
inline constexpr int kStartMenuRight = 190;
inline constexpr int kStartMenuBottom = 36;

void drawGraphicsMenuBar();
void showGraphicsStartMenu();
// Fills the Start menu's box with black.
void clearGraphicsStartMenu();
