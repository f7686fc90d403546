// Zero start of the whole system: every module's records back to their start values.
#pragma once

#include <span>

// One module of the system that keeps records of its own, with the function that gives them
// their zero start. `module` is the module's source file name without ".cpp".
struct ModuleReset {
  const char* module;
  void (*reset)();
};

// Every module of the system with records of its own. A test lists the modules whose object
// files define data and fails for any that is missing here.
std::span<const ModuleReset> moduleResets();

// Resets the system's records (every entry of moduleResets) and the machine's video memory and
// keyboard (host and port backend stay installed). Tests start from here.
void resetSystem();
