// The options form: the full-screen editor of the measurement settings.
#pragma once

#include <string_view>

void runOptionsForm();

// Takes `entry` (CP437) as the line typed into the form's row `row` (5 Dateiname to 19
// Messung fortlaufend), off the screen: the row's own test, its store when the entry passes,
// and the step after the field. False when the entry is empty or fails the test.
bool takeOptionEntry(int row, std::string_view entry);
