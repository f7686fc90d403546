// The hosts the program loads only when they are asked for: the window (SDL2) and the MQTT
// client (libmosquitto) are modules beside the program, so that a run in the terminal never
// maps their libraries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// The files MODULE is looked for in, in this order, every one an absolute path: beside the
// program (the build tree), then in the installed modules' folder relative to it. PROGRAM is
// the running program's file; when it is not known (no /proc), only the modules' folder fixed
// at build time (ORVENKA_INSTALLED_MODULE_DIR). Never a path relative to the working folder.
std::vector<std::filesystem::path> moduleFiles(const char* module,
                                               const std::filesystem::path& program);

// The entry SYMBOL of MODULE, loaded once from the first of moduleFiles() that exists, for
// the program's own file from /proc/self/exe. A file that is no complete ELF object (not one,
// cut short) is refused before it is mapped. nullptr with `error`, one line naming the module
// and the reason, when it does not load.
void* loadHostEntry(const char* module, const char* symbol, std::string& error);

// The line for an entry of MODULE that returned nothing: the caller ends with status 2.
std::string emptyEntryError(const char* module);

}  // namespace app
