// What a serial device is, from the kernel's driver of it in sysfs: the adapters whose CTS
// can be stale, the FTDI chips that bit-bang does better, and the ports there are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hosts {

// The kernel driver of the tty `device` ("/dev/ttyUSB0", or a link to it such as
// /dev/serial/by-id/...): the name `sysfs`/class/tty/NAME/device/driver links to ("ftdi_sio");
// empty where there is none.
std::string ttyDriver(std::string_view device, const std::filesystem::path& sysfs = "/sys");

// One line for standard error about `device` on `driver`: for pl2303 and ch341 the warning
// (ch341-uart) that CTS may be stale and the readings wrong, for ftdi_sio the hint to use
// --converter ftdi; empty for every other driver.
std::string driverAdvice(std::string_view device, std::string_view driver);

// The serial ports the kernel has a driver for, "/dev/NAME DRIVER" each, sorted; a port of the
// serial core (an on-board UART) only where a UART is there (its type is not 0).
std::vector<std::string> serialPorts(const std::filesystem::path& sysfs = "/sys");

}  // namespace hosts
