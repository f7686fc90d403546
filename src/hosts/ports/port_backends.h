// Choosing the port backend of the command line: simulated converter, none, or serial lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ports.h"

namespace hosts {

// Builds the backend for `converter` ("sim", "none", "serial" or "serial:DEVICE") with the
// --sim signals `sim` (may be empty). A named serial device is opened here. Returns nothing
// with `error` naming the bad part when the signals are malformed or the device cannot be
// opened.
std::unique_ptr<platform::PortBackend> makePortBackend(std::string_view converter,
                                                       std::string_view sim, std::string& error);

}  // namespace hosts
