// The hosts the program loads only when they are asked for: the window (SDL2) and the MQTT
// client (libmosquitto) are modules beside the program, so that a run in the terminal never
// maps their libraries.
#pragma once

#include <string>

namespace app {

// The entry SYMBOL of MODULE, loaded once: looked for beside the running program (the build
// tree), then in the modules' folder of the installed program. nullptr with `error`, one line
// naming the module and the loader's reason, when it does not load.
void* loadHostEntry(const char* module, const char* symbol, std::string& error);

}  // namespace app
