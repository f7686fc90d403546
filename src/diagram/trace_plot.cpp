// Plotting one sample into the diagram.
#include "diagram/trace_plot.h"

#include "acquisition/channel_scan.h"

std::int16_t lastPlotY[kChannels + 1] = {};

namespace {

void plotChannel(std::uint8_t /*channel*/) {}

}  // namespace

void plotSample() {
  sampleNo = static_cast<std::int16_t>(sampleNo + 1);
  scanChannels(plotChannel);
}

void resetTracePlotState() {
  for (std::int16_t& y : lastPlotY)
    y = 0;
}
