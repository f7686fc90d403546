// A converter behind a device that can go away (a tty, a USB adapter): what a run that must
// not record readings the converter never gave asks of its port backend.
#pragma once

#include <cstdint>
#include <string>

namespace hosts {

class ConverterDevice {
 public:
  virtual ~ConverterDevice() = default;
  // Accesses that met no device since the start: a sample during which the count grew read
  // an empty bus.
  virtual std::uint64_t missedAccesses() const = 0;
  // Opens the device the port at `address` picks now; 0, or the errno of the failure.
  virtual int openDeviceAt(std::uint16_t address) = 0;
  // The device's name for messages; empty where none is picked.
  virtual std::string deviceAt(std::uint16_t address) = 0;
};

}  // namespace hosts
