// Byte access to x86 I/O ports, answered by a port backend (simulated converter, serial lines).
#pragma once

#include <cstdint>

namespace platform {

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  virtual std::uint8_t readPort(std::uint16_t address) = 0;
  virtual void writePort(std::uint16_t address, std::uint8_t value) = 0;

  // A backend whose converter is a model may take one whole converter exchange at once instead
  // of its 88 register accesses. `sent` holds the 12 RTS levels of the data phases in step
  // order (step 1 in bit 11, 1 = RTS on). When the backend takes it, its registers and its
  // converter end exactly as those accesses at `base` (modem control base + 4, status base +
  // 6) would leave them, `answer` holds the 12 answer bits the status reads would give (step 1
  // in bit 11, 1 = CTS off) and the result is true; no wall time needs to pass for a modelled
  // converter to settle. A backend on real lines never takes it (false: the exchange goes over
  // the registers).
  virtual bool takeWholeExchange(std::uint16_t /*base*/, std::uint16_t /*sent*/,
                                 std::uint16_t& /*answer*/) {
    return false;
  }
};

}  // namespace platform

// The system's port access. Without a backend every read sees an empty bus (0xFF).
std::uint8_t readPortByte(std::uint16_t address);
void writePortByte(std::uint16_t address, std::uint8_t value);
// One whole converter exchange at `base` where the backend takes it (PortBackend::
// takeWholeExchange); false without a backend or where it does not.
bool takeWholeExchangeAt(std::uint16_t base, std::uint16_t sent, std::uint16_t& answer);
