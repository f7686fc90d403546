// The options file and the data file: the settings as plain text lines ending in CR LF.
#pragma once

void writeOptionsFile();
void writeDataFile();
