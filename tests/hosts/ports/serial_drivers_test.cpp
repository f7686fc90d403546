// The drivers of serial devices from a faked sysfs: the stale-CTS warning, the FTDI hint, and
// the list of ports, as the kernel links them before and since the serial core's own bus.
#include "hosts/ports/serial_drivers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// A sysfs tree with `name`'s device linked to the driver `driver` (under bus/usb-serial), or,
// with `corePort`, a UART's tty on a port and a controller of serial-base whose grandparent
// has `driver`.
void addTty(const fs::path& sysfs, const std::string& name, const std::string& driver,
            bool corePort = false, int type = -1) {
  const fs::path drivers = sysfs / "bus" / "drivers";
  fs::create_directories(drivers / driver);
  fs::create_directories(drivers / "port");
  fs::create_directories(drivers / "ctrl");
  const fs::path device = sysfs / "devices" / name;
  fs::create_directories(device / "ctrl" / "port");
  const fs::path tty = sysfs / "class" / "tty" / name;
  fs::create_directories(tty);
  if (corePort) {
    fs::create_directory_symlink(drivers / driver, device / "driver");
    fs::create_directory_symlink(drivers / "ctrl", device / "ctrl" / "driver");
    fs::create_directory_symlink(drivers / "port", device / "ctrl" / "port" / "driver");
    fs::create_directory_symlink(device / "ctrl" / "port", tty / "device");
  } else {
    fs::create_directory_symlink(drivers / driver, device / "driver");
    fs::create_directory_symlink(device, tty / "device");
  }
  if (type >= 0) std::ofstream(tty / "type") << type << "\n";
}

TEST(SerialDrivers, TheDriverNamesWhatTheAdapterCanDo) {
  const testing_support::TempFolder sysfs("sysfs");
  struct Case {
    const char* tty;
    const char* driver;
    const char* advice;  // the start of the line, empty for none
  };
  const Case cases[] = {
      {"ttyUSB0", "pl2303", "Warnung: /dev/ttyUSB0 hängt am Treiber pl2303, der CTS so meldet"},
      {"ttyUSB1", "ch341-uart", "Warnung: /dev/ttyUSB1 hängt am Treiber ch341-uart"},
      {"ttyUSB2", "ftdi_sio",
       "Hinweis: /dev/ttyUSB2 ist ein FTDI-Adapter (ftdi_sio); mit "
       "--converter ftdi"},
      {"ttyUSB3", "cp210x", ""},
      {"ttyACM0", "cdc_acm", ""},
  };
  for (const Case& c : cases) {
    addTty(sysfs.path(), c.tty, c.driver);
    const std::string device = std::string("/dev/") + c.tty;
    const std::string driver = hosts::ttyDriver(device, sysfs.path());
    EXPECT_EQ(driver, c.driver);
    const std::string advice = hosts::driverAdvice(device, driver);
    EXPECT_TRUE(advice.starts_with(c.advice)) << advice;
    EXPECT_EQ(advice.empty(), std::string(c.advice).empty()) << c.tty;
  }
  EXPECT_NE(hosts::driverAdvice("/dev/ttyUSB0", "pl2303").find("falsch"), std::string::npos);
  EXPECT_EQ(hosts::ttyDriver("/dev/ttyUSB9", sysfs.path()), "") << "no such tty";
}

TEST(SerialDrivers, AUartOnTheSerialCoresBusNamesItsOwnDriver) {
  const testing_support::TempFolder sysfs("sysfs-core");
  addTty(sysfs.path(), "ttyS0", "serial", true, 4);
  addTty(sysfs.path(), "ttyS1", "serial", true, 0);  // no UART behind it
  addTty(sysfs.path(), "ttyUSB0", "ftdi_sio");
  EXPECT_EQ(hosts::ttyDriver("/dev/ttyS0", sysfs.path()), "serial");
  EXPECT_EQ(hosts::serialPorts(sysfs.path()),
            (std::vector<std::string>{"/dev/ttyS0 serial", "/dev/ttyUSB0 ftdi_sio"}));
  const testing_support::TempFolder empty("sysfs-none");
  EXPECT_TRUE(hosts::serialPorts(empty.path()).empty());
}

}  // namespace
