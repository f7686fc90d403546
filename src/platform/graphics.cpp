// The graphics surface operations over the machine's pixel surface and host.
#include "platform/graphics.h"

#include "platform/machine.h"

namespace {

platform::PixelSurface& surface() {
  return platform::machine().surface;
}

}  // namespace

void openGraphics(std::string_view /*driverDirectory*/) {
  platform::Machine& m = platform::machine();
  m.surface.open(m.host != nullptr && m.host->graphicsAvailable());
  m.textOnTop = false;
  if (m.host && m.surface.isOpen()) m.host->displayModeChanged();
}

std::int16_t graphicsResult() {
  return surface().takeResult();
}

void closeGraphics() {
  platform::Machine& m = platform::machine();
  const bool wasOpen = m.surface.isOpen();
  m.surface.close();
  if (wasOpen && m.host) m.host->displayModeChanged();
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
  surface().drawText(x, y, text.substr(0, 255));
}
void selectTextStyle() {}
void setTextAlignmentLeftTop() {}

void showTextScreen() {
  platform::Machine& m = platform::machine();
  if (m.textOnTop) return;
  m.textOnTop = true;
  if (m.host && m.surface.isOpen()) m.host->displayModeChanged();
}

void showGraphicsScreen() {
  platform::Machine& m = platform::machine();
  if (!m.textOnTop) return;
  m.textOnTop = false;
  if (m.host && m.surface.isOpen()) m.host->displayModeChanged();
}
