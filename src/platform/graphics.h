// The graphics surface operations of the system (the PC graphics library's calls).
#pragma once

#include <cstdint>
#include <string_view>

// Opens graphics with driver autodetection; the drivers' directory is accepted for the
// system's sake and not needed on this platform.
void openGraphics(std::string_view driverDirectory);
std::int16_t graphicsResult();  // code of the last operation, 0 = success; reading clears it
void closeGraphics();
bool graphicsOpen();  // whether the surface is open now
void setBackgroundColour(int colour);
void setDrawColour(int colour);
void setSolidFill(int colour);
void fillRect(int x1, int y1, int x2, int y2);
void drawLine(int x1, int y1, int x2, int y2);
void plotPixel(int x, int y, int colour);
void drawText(int x, int y, std::string_view text);
// The monitor shows the text screen while the surface stays open and keeps its pixels, then
// the surface again (for text-mode commands over the diagram).
void showTextScreen();
void showGraphicsScreen();
// The surface has one font (8 x 8, horizontal, size 1) and one alignment (left, top); these
// calls ask for exactly those.
void selectTextStyle();
void setTextAlignmentLeftTop();
