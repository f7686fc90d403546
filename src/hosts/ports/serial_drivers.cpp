// The drivers of serial devices, read from sysfs.
#include "hosts/ports/serial_drivers.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace hosts {

namespace {

std::string driverOfName(const std::string& name, const std::filesystem::path& sysfs) {
  std::error_code error;
  const std::filesystem::path device = sysfs / "class" / "tty" / name / "device";
  std::string driver = std::filesystem::read_symlink(device / "driver", error).filename().string();
  if (error) return {};
  // Since Linux 6.4 a UART's tty hangs on a port and a controller of the serial core's own bus
  // (drivers "port" and "ctrl"); the UART's driver is theirs above them.
  std::filesystem::path at = device;
  for (int up = 0; up < 2 && (driver == "port" || driver == "ctrl"); ++up) {
    at /= "..";
    const std::string above =
        std::filesystem::read_symlink(at / "driver", error).filename().string();
    if (error) break;
    driver = above;
  }
  return driver;
}

}  // namespace

std::string ttyDriver(std::string_view device, const std::filesystem::path& sysfs) {
  // A link such as /dev/serial/by-id/usb-FTDI_...-port0 names the device it points to; only
  // the name at the end of the links counts, so they are followed one by one (a few at most)
  // rather than the whole path resolved.
  std::filesystem::path path(device);
  for (int links = 0; links < 8; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error) || error) break;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return driverOfName(path.filename().string(), sysfs);
}

std::string driverAdvice(std::string_view device, std::string_view driver) {
  const std::string name(device);
  // ch341's serial driver calls itself ch341-uart.
  if (driver == "pl2303" || driver == "ch341" || driver == "ch341-uart")
    return "Warnung: " + name + " hängt am Treiber " + std::string(driver) +
           ", der CTS so meldet, wie es zuletzt kam: das Bit gleich nach der Taktflanke kann "
           "das alte sein und die Messwerte falsch, ohne Meldung";
  if (driver == "ftdi_sio")
    return "Hinweis: " + name +
           " ist ein FTDI-Adapter (ftdi_sio); mit --converter ftdi geht eine ganze Messung "
           "in wenigen USB-Übertragungen statt einer je Leitungswechsel";
  return {};
}

std::vector<std::string> serialPorts(const std::filesystem::path& sysfs) {
  std::vector<std::string> ports;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(sysfs / "class" / "tty", error)) {
    const std::string name = entry.path().filename().string();
    const std::string driver = driverOfName(name, sysfs);
    if (driver.empty()) continue;
    // A port of the serial core says its UART's type; 0 is none behind this name.
    std::ifstream type(entry.path() / "type");
    int value = 0;
    if (type >> value && value == 0) continue;
    ports.push_back("/dev/" + name + " " + driver);
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

}  // namespace hosts
