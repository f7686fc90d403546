// The one machine the system runs on: video memory, keyboard buffer, host and port backend.
#pragma once

#include "platform/host.h"
#include "platform/key_queue.h"
#include "platform/pixel_surface.h"
#include "platform/ports.h"
#include "platform/text_screen.h"

namespace platform {

struct Machine {
  TextScreen screen;
  PixelSurface surface;
  KeyQueue keys;
  Host* host = nullptr;          // set by the program (or a test) before the system starts
  PortBackend* ports = nullptr;  // none: an empty bus
};

Machine& machine();

// Zero start of the machine's video memory and keyboard; host and ports stay installed.
void resetMachine();

}  // namespace platform
