// Plotting one sample into the diagram: a point per channel and the status line.
#include "diagram/trace_plot.h"

#include <algorithm>

#include "acquisition/channel_scan.h"
#include "diagram/diagram_frame.h"
#include "platform/console.h"
#include "platform/font8x8.h"
#include "platform/graphics.h"
#include "platform/number_text.h"
#include "records/clock_text.h"

using platform::BoundedText;
using platform::Real;

std::int16_t lastPlotY[kChannels + 1] = {};
std::int16_t plotY = 0;
BoundedText<100> statusText;

namespace {

// Start time, time of this sample and the number of samples taken before it, under the X
// axis. The erased strip runs from x 30 to 390, room for 45 characters. A 46th character
// (two-digit fields in both times and a three-digit number, as in unit "s") reaches x 397,
// and were it left standing it would read as one more digit of the next sample's number: so
// when the line drawn last was longer, the strip reaches to its end. It stops short of "t in"
// at x 569, which no status line reaches.
void drawStatusLine() {
  const int lastLineEnd =
      plotArea.originX + platform::kGlyphWidth * static_cast<int>(statusText.size()) - 1;
  const int eraseEnd = std::clamp(lastLineEnd, 390, 568);
  currentTime = getTime();
  statusText = "  Zeit: ";
  appendClockText(statusText, currentTime);
  statusText += "  Nr: ";
  statusText += platform::integerText(static_cast<std::int16_t>(sampleNo - 1)).view();
  setSolidFill(0);
  fillRect(plotArea.originX, 472, eraseEnd, 482);
  BoundedText<100> line = startText;
  line += statusText;
  statusText = line;
  setDrawColour(15);
  drawText(plotArea.originX, 472, statusText);
}

}  // namespace

void plotChannel(std::uint8_t channel) {
  const Real bottom = plotArea.top + plotArea.height;
  // The difference is truncated (unlike the warn lines, whose height is truncated first).
  const Real r = bottom - pixelsPerVolt * channelTable[channel].value;
  plotY = platform::realToPixel(r);
  const std::int16_t colour = channelTable[channel].traceColour;
  setDrawColour(colour);
  const int x = plotArea.originX + sampleNo;
  // A height of 0 stands for "no previous point", so a point that truncated to y 0 starts the
  // trace afresh at the next sample.
  if (lastPlotY[channel] == 0) {
    plotPixel(x, plotY, colour);
  } else {
    drawLine(x - 1, lastPlotY[channel], x, plotY);
  }
  lastPlotY[channel] = plotY;
}

void plotSample() {
  sampleNo = static_cast<std::int16_t>(sampleNo + 1);
  scanChannels(plotChannel);
  drawStatusLine();
}

void resetTracePlotState() {
  for (std::int16_t& y : lastPlotY)
    y = 0;
  plotY = 0;
  statusText.clear();
}
