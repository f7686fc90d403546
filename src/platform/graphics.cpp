// The graphics surface operations over the machine's pixel surface and host.
#include "platform/graphics.h"

#include "platform/machine.h"

namespace {

// Fetches the surface through machine() on every call, so the drawing calls below keep no state of
// their own and act on the one surface the monitor shows.
platform::PixelSurface& surface() {
  return platform::machine().surface;
}

}  // namespace

// A machine without a host counts as one without graphics. Clearing textOnTop undoes an earlier
// showTextScreen, which would otherwise keep the text screen in front of the opened surface.
void openGraphics(std::string_view /*driverDirectory*/) {
  platform::Machine& m = platform::machine();
  m.surface.open(m.host != nullptr && m.host->graphicsAvailable());
  m.textOnTop = false;
}

std::int16_t graphicsResult() {
  return surface().takeResult();
}

void closeGraphics() {
  surface().close();
}

bool graphicsOpen() {
  return surface().isOpen();
}

void setBackgroundColour(int colour) {
  surface().setBackgroundColour(colour);
}
void setDrawColour(int colour) {
  surface().setDrawColour(colour);
}
void setSolidFill(int colour) {
  surface().setSolidFill(colour);
}
void fillRect(int x1, int y1, int x2, int y2) {
  surface().fillRect(x1, y1, x2, y2);
}
void drawLine(int x1, int y1, int x2, int y2) {
  surface().drawLine(x1, y1, x2, y2);
}
void plotPixel(int x, int y, int colour) {
  surface().plotPixel(x, y, colour);
}
void drawText(int x, int y, std::string_view text) {
  // Passes on at most the first 255 characters; shorter or empty text goes through whole.
  surface().drawText(x, y, text.substr(0, 255));
}
void selectTextStyle() {}
void setTextAlignmentLeftTop() {}

void showTextScreen() {
  platform::machine().textOnTop = true;
}

void showGraphicsScreen() {
  platform::machine().textOnTop = false;
}
