// The simulated converter and the UART registers it hangs on.
#include "hosts/ports/simulated_converter.h"

#include <cmath>

#include "hosts/ports/host_clock.h"

namespace hosts {

namespace {

constexpr std::array<std::uint16_t, 4> kStandardBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

// 8250 registers by offset from the base.
constexpr std::uint16_t kModemControl = 4;  // bit 0 DTR, bit 1 RTS, bits 2-4 OUT1/OUT2/loop
constexpr std::uint16_t kModemStatus = 6;   // bit 4 CTS, bit 5 DSR, bit 6 RI, bit 7 DCD
constexpr std::uint8_t kDtr = 0x01;
constexpr std::uint8_t kRts = 0x02;
constexpr std::uint8_t kCts = 0x10;

// Control bit positions (first bit in = character 12 of the word = bit 11, character c = bit
// c - 1) of the channel selection.
int selectedChannel(std::uint16_t control) {
  const int c9 = (control >> 8) & 1;
  const int c10 = (control >> 9) & 1;
  const int c11 = (control >> 10) & 1;
  return (c9 << 1) | (c10 << 2) | c11;
}

}  // namespace

SimulatedConverterPorts::SimulatedConverterPorts(SignalSet signals, bool attached)
    : signals_(signals), attached_(attached) {}

std::uint16_t SimulatedConverterPorts::conversion(int k, std::int64_t ms) const {
  const double volts = signalVolts(signals_[static_cast<std::size_t>(k)], k + 1, ms);
  const double quarters = std::round(volts / 5.0 * 1023.0 * 4.0);
  if (!(quarters > 0)) return 0;
  if (quarters > 4095) return 4095;
  return static_cast<std::uint16_t>(quarters);
}

SimulatedConverterPorts::Uart* SimulatedConverterPorts::uartAt(std::uint16_t base) {
  for (std::size_t i = 0; i < kStandardBases.size(); ++i) {
    if (kStandardBases[i] == base) return &uarts_[i];
  }
  return nullptr;
}

std::uint8_t SimulatedConverterPorts::readPort(std::uint16_t address) {
  Uart* uart = uartAt(static_cast<std::uint16_t>(address & ~7u));
  if (!uart) return 0xFF;  // no UART decodes this address: an empty bus
  switch (address & 7u) {
    case kModemControl:
      return uart->modemControl;
    case kModemStatus:
      return attached_ && uart->converter.cts ? kCts : 0;
    default:
      return 0;  // the data path is not modelled
  }
}

void SimulatedConverterPorts::writePort(std::uint16_t address, std::uint8_t value) {
  Uart* uart = uartAt(static_cast<std::uint16_t>(address & ~7u));
  if (!uart || (address & 7u) != kModemControl) return;
  uart->modemControl = value;
  controlWritten(*uart, value);
}

void SimulatedConverterPorts::controlWritten(Uart& uart, std::uint8_t value) {
  ConverterLines& c = uart.converter;
  const bool dtr = (value & kDtr) != 0;
  const bool rts = (value & kRts) != 0;
  if (dtr && !c.dtr) {
    c.controlIn = static_cast<std::uint16_t>(((c.controlIn << 1) | (rts ? 1 : 0)) & 0xFFF);
    // Past the 12th bit the converter's shift register runs empty: answer 1s (CTS off).
    const bool bit =
        c.answerBitsSent < 12 ? ((c.answer >> (11 - c.answerBitsSent)) & 1) != 0 : true;
    c.cts = !bit;
    if (c.answerBitsSent < 12) ++c.answerBitsSent;
  } else if (dtr && c.dtr && rts && !c.rts) {
    c.answer = conversion(selectedChannel(c.controlIn), hostClockMs());
    c.controlIn = 0;
    c.answerBitsSent = 0;
  }
  c.dtr = dtr;
  c.rts = rts;
}

}  // namespace hosts
