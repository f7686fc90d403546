// The simulated converter: a full port backend with an 8250's modem registers and a
// bit-serial eight-channel converter on DTR, RTS and CTS at each PC-standard serial port.
#pragma once

#include <array>
#include <cstdint>

#include "hosts/ports/sim_signals.h"
#include "platform/ports.h"

namespace hosts {

// The converter on the line level. It shifts the RTS level in as the next control bit at every
// rising DTR edge and shows the next answer bit on CTS (answer bit 1 = CTS off), most
// significant bit first. RTS rising while DTR is high ends the exchange: the 12 bits taken in
// select a channel and start its conversion, which the next exchange sends out (pipelined).
// Channel k (0 to 7) comes from characters 9, 10 and 11 of the control word (bits 1, 2 and 0
// of k); a conversion is the voltage in quarter counts of 5 V / 1023, clamped to 0..1023.75.
// The clock and data levels are DTR and RTS of the UART's modem control register.
struct ConverterLines {
  bool cts = false;             // answer level shown (from the converter); off = answer bit 1
  std::uint16_t controlIn = 0;  // control bits taken in this exchange, first bit highest
  std::uint16_t answer = 0;     // conversion being sent, 12 bits of quarter counts
  int answerBitsSent = 0;       // answer bits shown in this exchange
};

// The UARTs at the four standard bases with a converter on their modem lines; what the
// converter converts comes from the derived backend.
class ConverterLinePorts : public platform::PortBackend {
 public:
  std::uint8_t readPort(std::uint16_t address) final;
  void writePort(std::uint16_t address, std::uint8_t value) final;
  // The whole exchange on the lines of the UART at `base`, as its register accesses would run
  // it; taken where the base is a UART's own (its low three bits 0) and that UART answers.
  bool takeWholeExchange(std::uint16_t base, std::uint16_t sent, std::uint16_t& answer) final;
  std::uint64_t emptyBusReads() const final { return emptyReads_; }

 protected:
  // Quarter counts (0 to 4095) of channel k (0 to 7) for a conversion starting now.
  virtual std::uint16_t startConversion(int k) = 0;
  // `attached` false: nothing on the lines (CTS stays off: every reading is 1023.75).
  // `atEveryBase` true: the first port's UART answers at every base, as a named serial device
  // does. Both are asked at every port access, as plain fields.
  explicit ConverterLinePorts(bool attached = true, bool atEveryBase = false)
      : attached_(attached), atEveryBase_(atEveryBase) {}
  // From now on no UART answers: every port reads as an empty bus (0xFF).
  void leaveTheBus() { onTheBus_ = false; }

 private:
  struct Uart {
    std::uint8_t modemControl =
        0;  // as last written; DTR (clock) and RTS (data) drive the converter
    ConverterLines converter;
  };
  Uart* uartAt(std::uint16_t address);  // nullptr where no standard port decodes it
  // Moves the converter by the new register value; the register still holds the old one.
  void controlWritten(Uart& uart, std::uint8_t value);

  std::array<Uart, 4> uarts_;  // at 0x3F8, 0x2F8, 0x3E8, 0x2E8
  bool attached_;
  std::uint64_t emptyReads_ = 0;  // reads where no UART answered
  bool atEveryBase_;
  bool onTheBus_ = true;
};

// Whether modelled lines take whole exchanges at once (the start value, true) or only each
// register access (false). Both end in the same registers, readings and pictures; tests and
// benchmarks compare the two.
void setWholeExchanges(bool on);

// The converter measuring the --sim signals on the host clock.
class SimulatedConverterPorts final : public ConverterLinePorts {
 public:
  // `attached` false: UARTs with nothing on their lines (CTS stays off: every reading is
  // 1023.75), as with --converter none.
  explicit SimulatedConverterPorts(SignalSet signals, bool attached = true);

  // Quarter counts (0 to 4095) of channel k (0 to 7) at `ms` on the host clock.
  std::uint16_t conversion(int k, std::int64_t ms) const;

 private:
  std::uint16_t startConversion(int k) override;

  SignalSet signals_;
};

}  // namespace hosts
