// Choosing the port backend of the command line: simulated converter, none, or serial lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hosts/ports/serial_modem_ports.h"
#include "platform/ports.h"

namespace hosts {

// The port base the system starts with (its default "$2F8", COM2) until the options form
// changes it.
inline constexpr std::uint16_t kStartPortBase = 0x2F8;

// Builds the backend for `converter` ("sim", "none", "serial" or "serial:DEVICE") with the
// --sim signals `sim` (may be empty). A named serial device is opened here. Returns nothing
// with `error` naming the bad part when the signals are malformed or the device cannot be
// opened; `deviceFailed` (if given) then tells the device that does not open (the option
// itself was well formed) from a bad option. Plain "serial" opens the device of
// kStartPortBase here as well; when it does not open, the backend is built all the same and
// `warning` (if given) says why.
std::unique_ptr<platform::PortBackend> makePortBackend(std::string_view converter,
                                                       std::string_view sim, std::string& error,
                                                       std::string* warning = nullptr,
                                                       bool* deviceFailed = nullptr);

// Opens the device the port base `base` picks, for a serial backend without a named device:
// a device that is missing or refused would otherwise only read wrong, silently. Returns one
// warning line for standard error when it does not open (the program starts anyway: the user
// may choose another base in the options form), else an empty text.
std::string openStartDevice(SerialModemPorts& ports, std::uint16_t base = kStartPortBase);

}  // namespace hosts
