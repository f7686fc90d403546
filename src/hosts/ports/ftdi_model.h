// A model of an FT232R in synchronous bit-bang mode with the converter on its pins: what the
// FTDI backend's tests and the emulated USB device answer with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "hosts/ports/ftdi_link.h"
#include "platform/ports.h"

namespace hosts::ftdi {

// The chip as its bulk endpoints show it. Bytes from the bus wait in the receive buffer (128
// bytes; a write takes what fits, as the chip NAKs the rest); in synchronous bit-bang mode
// each byte that goes out first samples all eight pins, then sets the outputs of the
// direction mask, and the sample waits in the transmit buffer (256 bytes) until the host
// reads it; while that is full the chip puts out nothing more. Every packet read starts with
// the two status bytes (modem status with CTS, DSR, RI, DCD in bits 4 to 7 and bit 0 set;
// line status 0x60). Out of bit-bang mode (after a reset) written bytes are the UART's data
// and leave the pins alone.
//
// The pins drive `lines`, a port backend with the converter on the modem lines of its UART at
// `base` (the simulated converter): DTR# and RTS# write its modem control register, its modem
// status register's CTS is the CTS# input. Inputs without a line (RXD, DSR, DCD, RI) read high.
class Ft232rModel {
 public:
  static constexpr std::size_t kReceiveBuffer = 128;
  static constexpr std::size_t kTransmitBuffer = 256;

  explicit Ft232rModel(platform::PortBackend& lines, std::uint16_t base = 0x3F8);

  // The vendor requests libftdi sends: SIO reset (leaves bit-bang mode), set bit mode.
  void reset();
  void setBitMode(std::uint8_t mask, std::uint8_t mode);
  // Bulk OUT: takes what the receive buffer holds and runs the chip; the count taken.
  std::size_t write(std::span<const std::uint8_t> bytes);
  // Bulk IN: one packet (status bytes and up to 62 samples) into `out` (at least 64 bytes);
  // its length.
  std::size_t readPacket(std::span<std::uint8_t> out);

  bool syncBitBang() const { return mode_ == kSyncBitBang; }
  std::uint8_t mask() const { return mask_; }
  std::uint8_t pins() const;         // the eight pins now
  std::size_t waitingBytes() const;  // bytes in the receive buffer, not yet put out
  std::size_t waitingSamples() const { return samples_; }
  std::size_t bytesPutOut() const { return putOut_; }

  static constexpr std::uint8_t kSyncBitBang = 0x04;

 private:
  void run();
  void drive(std::uint8_t outputs);

  platform::PortBackend& lines_;
  std::uint16_t base_;
  std::uint8_t mode_ = 0;        // 0: UART (reset), 0x04: synchronous bit-bang
  std::uint8_t mask_ = 0;        // pins that are outputs
  std::uint8_t outputs_ = 0xFF;  // the output latch
  std::array<std::uint8_t, kReceiveBuffer> received_{};
  std::size_t receivedFirst_ = 0;
  std::size_t receivedCount_ = 0;
  std::array<std::uint8_t, kTransmitBuffer> sampled_{};
  std::size_t sampledFirst_ = 0;
  std::size_t samples_ = 0;
  std::size_t putOut_ = 0;  // bytes put out on the pins since the start
};

// The link of the FTDI backend to the model, as libftdi's is to a chip: the bytes written as
// bulk OUT packets, the samples read as bulk IN packets with their status bytes stripped.
// `unplugged` makes every transfer and reopen fail, as an adapter pulled out.
class ModelLink final : public FtdiLink {
 public:
  explicit ModelLink(Ft232rModel& chip) : chip_(chip) {}
  bool transfer(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples,
                std::string& error) override;
  bool reopen(std::string& error) override;

  bool unplugged = false;
  std::size_t transfers = 0;  // transfers made
  std::size_t packetsRead = 0;

 private:
  Ft232rModel& chip_;
};

}  // namespace hosts::ftdi
