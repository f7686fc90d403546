// Drawing the diagram frame.
#include "diagram/diagram_frame.h"

#include "core/settings.h"
#include "platform/console.h"
#include "platform/graphics.h"

std::int16_t pixelsPerVolt = 0;

void drawDiagramFrame() {
  clearScreen();
  openGraphics(driverDirectory);
  const std::int16_t result = graphicsResult();
  plotArea.originX = 30;
  plotArea.width = 600;
  if (result != 0) {
    writeText("Grafikfehler");
    writeLineEnd();
    return;
  }
}

void resetDiagramFrameState() {
  pixelsPerVolt = 0;
}
