// The 8250 UART's modem registers as the PC's serial ports have them: bases, offsets, bits.
// The one register map of the system (the converter exchange) and the hosts (the ports).
#pragma once

#include <array>
#include <cstdint>

namespace platform::uart8250 {

// The four PC-standard serial ports: COM1 at 0x3F8, COM2 0x2F8, COM3 0x3E8, COM4 0x2E8. Each
// UART decodes the eight addresses from its base; the low three bits pick the register.
inline constexpr std::array<std::uint16_t, 4> kStandardBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::uint16_t kRegisterBits = 7;

// Modem control register, base + 4; reads return the value last written.
//   bit 0  DTR   data terminal ready (the converter's clock here)
//   bit 1  RTS   request to send (the converter's data in)
//   bit 2  OUT1  user output 1
//   bit 3  OUT2  user output 2 (gates the UART's interrupt line on the PC)
//   bit 4  LOOP  loopback: the outputs feed the inputs inside the chip
//   bits 5-7     always 0
inline constexpr std::uint16_t kModemControl = 4;
inline constexpr std::uint8_t kDtr = 0x01;
inline constexpr std::uint8_t kRts = 0x02;

// Modem status register, base + 6.
//   bit 0  DCTS  CTS changed since the last read
//   bit 1  DDSR  DSR changed since the last read
//   bit 2  TERI  RI went off since the last read
//   bit 3  DDCD  DCD changed since the last read
//   bit 4  CTS   clear to send (the converter's answer out; on = answer bit 0)
//   bit 5  DSR   data set ready
//   bit 6  RI    ring indicator
//   bit 7  DCD   data carrier detect
inline constexpr std::uint16_t kModemStatus = 6;
inline constexpr std::uint8_t kCts = 0x10;
inline constexpr std::uint8_t kDsr = 0x20;
inline constexpr std::uint8_t kRi = 0x40;
inline constexpr std::uint8_t kDcd = 0x80;

// The register (0 to 7) that `address` names on its port.
constexpr std::uint16_t registerOf(std::uint16_t address) {
  return address & kRegisterBits;
}

// The index in kStandardBases of the standard port whose registers include `address`, or -1
// when no standard port decodes it.
constexpr int standardPortIndex(std::uint16_t address) {
  const auto base = static_cast<std::uint16_t>(address & ~kRegisterBits);
  for (std::size_t i = 0; i < kStandardBases.size(); ++i) {
    if (kStandardBases[i] == base) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace platform::uart8250
