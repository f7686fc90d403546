// Drawing the diagram frame: axes, scale marks and numbers, warn lines, texts and legend.
#include "diagram/diagram_frame.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/number_text.h"
#include "records/settings.h"

using platform::Real;
using platform::operator""_cp;

std::int16_t pixelsPerVolt = 0;

namespace {

int bottomY() {
  return plotArea.top + plotArea.height;
}

// `count` vertical marks under and over the X axis at offsets step, 2 step, ... from the Y
// axis, each reaching `half` pixels to either side of the axis.
void drawXMarks(int step, int count, int half) {
  const int bottom = bottomY();
  for (int k = 1; k <= count; ++k) {
    const int x = plotArea.originX + k * step;
    drawLine(x, bottom - half, x, bottom + half);
  }
}

// The same marks with the number k under the k-th one.
void drawNumberedXMarks(int step, int count, int half) {
  drawXMarks(step, count, half);
  for (int k = 1; k <= count; ++k) {
    drawText(plotArea.originX + k * step - 3, bottomY() + 10, platform::integerText(k).view());
  }
}

// `count` horizontal marks across the Y axis at heights step, 2 step, ... above the X axis.
void drawYMarks(int step, int count, int half) {
  const int bottom = bottomY();
  for (int k = 1; k <= count; ++k) {
    const int y = bottom - k * step;
    drawLine(plotArea.originX - half, y, plotArea.originX + half, y);
  }
}

void drawAxes() {
  const int bottom = bottomY();
  drawLine(plotArea.originX, plotArea.top, plotArea.originX, bottom);
  drawLine(plotArea.originX, bottom, plotArea.originX + plotArea.width, bottom);
}

// Only the two X scales the diagram was laid out for get marks; any other value draws none.
void drawXScale() {
  if (settings.xScale == 14.0) {
    drawXMarks(7, 85, 2);
    drawXMarks(42, 14, 5);
    drawText(plotArea.originX + 37, 470,
             "1    2    3     4    5    6     7    8    9    10   11   12    13   14");
  } else if (settings.xScale == 10.0) {
    drawXMarks(10, 59, 2);
    drawXMarks(30, 20, 4);
    drawNumberedXMarks(60, 10, 5);
  }
}

// The two Y scales fix the pixels per volt; any other value draws no marks and keeps the scale
// of the last frame drawn with one of them.
void drawYScale() {
  const int bottom = bottomY();
  if (settings.yScale == 2.0) {
    drawYMarks(20, 20, 2);
    drawYMarks(100, 4, 4);
    drawYMarks(200, 2, 5);
    drawText(0, bottom - 202, "1");
    drawText(0, bottom - 402, "2");
    pixelsPerVolt = 200;
  } else if (settings.yScale == 5.0) {
    drawYMarks(7, 58, 2);
    drawYMarks(35, 10, 4);
    drawYMarks(70, 5, 5);
    for (int i = 0; i <= 4; ++i) {
      drawText(0, bottom - 72 - 70 * i, platform::integerText(i + 1).view());
    }
    pixelsPerVolt = 70;
  }
}

// The height is truncated first and then taken from the bottom, so a warn line can lie one
// pixel lower than a trace point of the same voltage (whose difference is truncated).
void drawWarnLine(Real warnValue) {
  const Real p = pixelsPerVolt * warnValue;
  const std::int16_t d = platform::realToPixel(p);
  const int y = bottomY() - d;
  drawLine(plotArea.originX + 1, y, plotArea.originX + plotArea.width, y);
}

void drawTexts() {
  drawText(0, 20, settings.yLabel);
  drawText(569, 472, "t in");
  if (settings.xUnit == "h") {
    drawText(614, 472, "h");
  } else if (settings.xUnit == "m") {
    drawText(614, 472, "min");
  } else if (settings.xUnit == "s") {
    drawText(614, 472, "sec");
  }
  drawText(200, 20, "Meßobjekt: "_cp);
  drawText(300, 20, settings.objectName);
}

// "K" and the channel number in the channel's trace colour; the digit starts 5 pixels after
// the "K", so the two cells overlap.
void drawLegend() {
  const int count = settings.channelCount < kChannels ? settings.channelCount : kChannels;
  for (int n = 1; n <= count; ++n) {
    setDrawColour(channelTable[n].traceColour);
    drawText(plotArea.originX + 468 + 15 * n, 20, "K");
    drawText(plotArea.originX + 473 + 15 * n, 20, platform::integerText(n).view());
  }
}

}  // namespace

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
  setBackgroundColour(0);
  setDrawColour(15);
  selectTextStyle();
  setTextAlignmentLeftTop();
  drawAxes();
  drawXScale();
  drawYScale();
  setDrawColour(4);
  drawWarnLine(settings.warnMin);
  drawWarnLine(settings.warnMax);
  setDrawColour(15);
  drawTexts();
  drawLegend();
}

void resetDiagramFrameState() {
  pixelsPerVolt = 0;
}
