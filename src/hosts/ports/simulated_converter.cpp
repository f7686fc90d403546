// The simulated converter and the UART registers it hangs on.
#include "hosts/ports/simulated_converter.h"

#include <cmath>

#include "hosts/ports/host_clock.h"
#include "platform/uart8250.h"

namespace hosts {

using namespace platform::uart8250;

namespace {

// Control bit positions (first bit in = character 12 of the word = bit 11, character c = bit
// c - 1) of the channel selection.
int selectedChannel(std::uint16_t control) {
  const int c9 = (control >> 8) & 1;
  const int c10 = (control >> 9) & 1;
  const int c11 = (control >> 10) & 1;
  return (c9 << 1) | (c10 << 2) | c11;
}

bool gWholeExchanges = true;

}  // namespace

void setWholeExchanges(bool on) {
  gWholeExchanges = on;
}

SimulatedConverterPorts::SimulatedConverterPorts(SignalSet signals, bool attached)
    : ConverterLinePorts(attached), signals_(signals) {}

std::uint16_t SimulatedConverterPorts::conversion(int k, std::int64_t ms) const {
  const double volts = signalVolts(signals_[static_cast<std::size_t>(k)], k + 1, ms);
  const double quarters = std::round(volts / 5.0 * 1023.0 * 4.0);
  if (!(quarters > 0)) return 0;
  if (quarters > 4095) return 4095;
  return static_cast<std::uint16_t>(quarters);
}

std::uint16_t SimulatedConverterPorts::startConversion(int k) {
  return conversion(k, hostClockMs());
}

ConverterLinePorts::Uart* ConverterLinePorts::uartAt(std::uint16_t address) {
  const int index = standardPortIndex(address);
  if (index < 0) return atEveryBase_ ? &uarts_[0] : nullptr;
  return &uarts_[static_cast<std::size_t>(index)];
}

std::uint8_t ConverterLinePorts::readPort(std::uint16_t address) {
  Uart* uart = onTheBus_ ? uartAt(address) : nullptr;
  if (!uart) {  // no UART decodes this address: an empty bus
    ++emptyReads_;
    return 0xFF;
  }
  switch (registerOf(address)) {
    case kModemControl:
      return uart->modemControl;
    case kModemStatus:
      return attached_ && uart->converter.cts ? kCts : 0;
    default:
      return 0;  // the data path is not modelled
  }
}

void ConverterLinePorts::writePort(std::uint16_t address, std::uint8_t value) {
  if (!onTheBus_) return;
  Uart* uart = uartAt(address);
  if (!uart || registerOf(address) != kModemControl) return;
  controlWritten(*uart, value);
  uart->modemControl = value;
}

bool ConverterLinePorts::takeWholeExchange(std::uint16_t base, std::uint16_t sent,
                                           std::uint16_t& answer) {
  if (!gWholeExchanges || !onTheBus_ || (base & kRegisterBits) != 0) return false;
  Uart* uart = uartAt(base);
  if (!uart) return false;
  ConverterLines& c = uart->converter;
  // Every step drops the clock, sets the data line while the clock is low and raises the
  // clock: twelve rising edges, each shifting one RTS level in and showing the next answer bit
  // (past the 12th the shift register runs empty: 1s).
  std::uint16_t bits = 0;  // the converter's bits, 1 showing CTS off
  if (c.answerBitsSent == 0) {
    // The usual case: the conversion the exchange before started goes out whole.
    bits = static_cast<std::uint16_t>(c.answer & 0xFFF);
    c.cts = (c.answer & 1) == 0;
    c.answerBitsSent = 12;
  } else {
    for (int step = 0; step < 12; ++step) {
      const bool bit =
          c.answerBitsSent < 12 ? ((c.answer >> (11 - c.answerBitsSent)) & 1) != 0 : true;
      c.cts = !bit;
      if (c.answerBitsSent < 12) ++c.answerBitsSent;
      bits = static_cast<std::uint16_t>((bits << 1) | (bit ? 1u : 0u));
    }
  }
  // The status read sees CTS only when a converter is attached.
  answer = attached_ ? bits : std::uint16_t{0xFFF};
  // Twelve bits shifted in replace all that the register held. RTS off and on again with the
  // clock high ends the exchange and starts the conversion it selected.
  c.controlIn = static_cast<std::uint16_t>(sent & 0xFFF);
  c.answer = startConversion(selectedChannel(c.controlIn));
  c.controlIn = 0;
  c.answerBitsSent = 0;
  uart->modemControl = static_cast<std::uint8_t>(uart->modemControl | kDtr | kRts);
  return true;
}

void ConverterLinePorts::controlWritten(Uart& uart, std::uint8_t value) {
  ConverterLines& c = uart.converter;
  // The levels before this write are those of the register's last value.
  const bool dtrBefore = (uart.modemControl & kDtr) != 0;
  const bool rtsBefore = (uart.modemControl & kRts) != 0;
  const bool dtr = (value & kDtr) != 0;
  const bool rts = (value & kRts) != 0;
  if (dtr && !dtrBefore) {
    c.controlIn = static_cast<std::uint16_t>(((c.controlIn << 1) | (rts ? 1 : 0)) & 0xFFF);
    // Past the 12th bit the converter's shift register runs empty: answer 1s (CTS off).
    const bool bit =
        c.answerBitsSent < 12 ? ((c.answer >> (11 - c.answerBitsSent)) & 1) != 0 : true;
    c.cts = !bit;
    if (c.answerBitsSent < 12) ++c.answerBitsSent;
  } else if (dtr && dtrBefore && rts && !rtsBefore) {
    c.answer = startConversion(selectedChannel(c.controlIn));
    c.controlIn = 0;
    c.answerBitsSent = 0;
  }
}

}  // namespace hosts
