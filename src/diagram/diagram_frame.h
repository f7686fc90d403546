// The diagram frame: axes, scale marks, warn lines, texts and legend on the graphics surface.
#pragma once

#include <cstdint>

// Vertical scale of the traces: 200 for a Y maximum of 2, 70 for 5, else the last such value.
extern std::int16_t pixelsPerVolt;

void drawDiagramFrame();

void resetDiagramFrameState();
