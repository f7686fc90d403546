// The options file and the data file: the settings as plain text lines ending in CR LF.
#pragma once

// Both files only write: whatever the screen shows about them is the caller's.
void writeOptionsFile();
void writeDataFile();
