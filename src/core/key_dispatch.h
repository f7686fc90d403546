// The command keys: reading a key, dispatching it, the two display switches and the end.
#pragma once

void readKey();
void dispatchKey();
// Alt-P: the frame with "Speichern" over its separator line, then the data file.
void saveDataFile();
void switchToAnalog();
void switchToDiagram();
[[noreturn]] void endProgram();
