// Byte access to x86 I/O ports, answered by a port backend (simulated converter, serial lines).
#pragma once

#include <cstdint>

namespace platform {

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  virtual std::uint8_t readPort(std::uint16_t address) = 0;
  virtual void writePort(std::uint16_t address, std::uint8_t value) = 0;
};

}  // namespace platform

// The system's port access. Without a backend every read sees an empty bus (0xFF).
std::uint8_t readPortByte(std::uint16_t address);
void writePortByte(std::uint16_t address, std::uint8_t value);
