// Running the system on a host: the main loop until the program ends, then the host's end.
#pragma once

#include "platform/host.h"

namespace app {

// Installs `host`, runs the main loop and returns the program's exit code once it ends. The
// host is shut down (terminal restored) before a runtime error's message is printed.
int runProgram(platform::Host& host);

}  // namespace app
