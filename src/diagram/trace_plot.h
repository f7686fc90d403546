// Trace plotting: one point per channel per sample, and the status line under the diagram.
#pragma once

#include <cstdint>

#include "core/settings.h"

// y of each channel's last plotted point (1 to 8); 0 means no previous point.
extern std::int16_t lastPlotY[kChannels + 1];

void plotSample();

void resetTracePlotState();
