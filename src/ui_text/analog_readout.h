// The analog readout: one sample as text lines in the frame.
#pragma once

void showAnalogSample();
