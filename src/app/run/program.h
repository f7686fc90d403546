// Running the system on a host: the main loop until the program ends, then the host's end.
#pragma once

#include "platform/host.h"

namespace app {

// Installs `host`, runs the main loop and returns the program's exit code once it ends. The
// host is shut down (terminal restored) before a runtime error's message is printed.
int runProgram(platform::Host& host);

// Whether a turn of the main loop without a key changes nothing but the loop's clock records:
// no run is on (RunState empty; a pending START, STOP or WEITER is a run). The headless host
// skips such turns to the next step of its clock (hosts::HeadlessHost::Options::idle).
bool idleWithoutKey();

}  // namespace app
