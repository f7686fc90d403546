// The command keys: reading a key, dispatching it, the two display switches and the end.
#pragma once

void readKey();
void dispatchKey();
void switchToAnalog();
void switchToDiagram();
[[noreturn]] void endProgram();
