// The options file and the data file: the settings as plain text lines ending in CR LF.
#pragma once

#include <string_view>

// Both files only write: whatever the screen shows about them is the caller's.
void writeOptionsFile();
// The options file's lines under another name (CP437), as a recording's settings beside it.
void writeOptionsFileTo(std::string_view name);
void writeDataFile();
