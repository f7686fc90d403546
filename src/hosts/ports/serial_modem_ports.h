// The serial backend: the 8250's modem control and status registers on a tty's modem lines.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "hosts/ports/converter_device.h"
#include "hosts/ports/modem_io.h"
#include "platform/ports.h"

namespace hosts {

// Writes of the modem control register (base + 4) switch DTR and RTS with TIOCMBIS / TIOCMBIC;
// the register itself is a shadow, so reading it costs no call and a write that changes
// neither line makes none. Reads of the modem status register (base + 6) are one TIOCMGET,
// with CTS, DSR, RI and DCD as bits 4 to 7. Nothing of the data path is touched.
//
// Without a named device the base picks the PC standard device (0x3F8 /dev/ttyS0, 0x2F8
// ttyS1, 0x3E8 ttyS2, 0x2E8 ttyS3), opened at its first access; any other base is an empty
// bus (0xFF). A named device answers at every base. A device that cannot be opened or fails
// (EIO, unplugged) is an empty bus until it opens again; it is tried again once a second.
class SerialModemPorts final : public platform::PortBackend, public ConverterDevice {
 public:
  struct Options {
    std::string device;  // empty: chosen by the port base
    std::int64_t reopenIntervalMs = 1000;
  };

  SerialModemPorts(Options options, ModemIo& io = systemModemIo(),
                   std::function<std::int64_t()> clockMs = {});
  ~SerialModemPorts() override;
  SerialModemPorts(const SerialModemPorts&) = delete;
  SerialModemPorts& operator=(const SerialModemPorts&) = delete;

  // Opens the named device now and reads its lines; 0, or the errno of the failure.
  int openNamedDevice();
  // Opens the device that the port at `address` picks (the named one, if any) now, so that a
  // missing or refused device is known at start; 0, also where no device is picked, or the
  // errno of the failure. A device that fails is tried again at its next access.
  int openDeviceAt(std::uint16_t address) override;
  // The device file the port at `address` picks; empty where none is.
  std::string deviceAt(std::uint16_t address) override;

  // Accesses since the start that found no device (missing, refused, pulled out, or no
  // device at the address): the readings of a scan that met one are the empty bus's, not the
  // converter's.
  std::uint64_t missedAccesses() const override { return missed_; }

  std::uint8_t readPort(std::uint16_t address) override;
  void writePort(std::uint16_t address, std::uint8_t value) override;
  // The same count for the alarm's stale data (platform::PortBackend).
  std::uint64_t emptyBusReads() const override { return missed_; }

 private:
  struct Line {
    std::string path;
    int fd = -1;                 // -1: not open (an empty bus)
    std::uint8_t control = 0;    // shadow of the modem control register
    std::int64_t nextTryMs = 0;  // earliest time of the next open attempt
  };
  Line* lineAt(std::uint16_t address);
  int open(Line& line);
  bool ready(Line& line);
  void lost(Line& line);

  Options options_;
  ModemIo& io_;
  std::function<std::int64_t()> clockMs_;
  std::array<Line, 4> lines_;  // named device: only the first
  std::uint64_t missed_ = 0;
};

// 8250 modem status bits 4 to 7 (CTS, DSR, RI, DCD) of the kernel's TIOCM line bits.
std::uint8_t modemStatusOf(int tiocmLines);
// 8250 modem control bits 0 and 1 (DTR, RTS) of the kernel's TIOCM line bits.
std::uint8_t modemControlOf(int tiocmLines);
// TIOCM bits of the DTR (bit 0) and RTS (bit 1) of a modem control register value.
int modemLinesOf(std::uint8_t modemControl);

}  // namespace hosts
