// Trace plotting: one point per channel per sample, and the status line under the diagram.
#pragma once

#include <cstdint>

#include "records/settings.h"

// y of each channel's last plotted point (1 to 8); 0 means no previous point.
extern std::int16_t lastPlotY[kChannels + 1];
extern std::int16_t plotY;                     // y computed for the channel being plotted
extern platform::BoundedText<100> statusText;  // the status line under the diagram

// One sample in display mode "D": the next sample number, every channel read and plotted,
// then the status line.
void plotSample();
// The plotting step for one channel, run right after the channel has been read.
void plotChannel(std::uint8_t channel);

void resetTracePlotState();
