// The FT232R model: its two buffers, its sampling in synchronous bit-bang mode, its packets.
#include "hosts/ports/ftdi_model.h"

#include "hosts/ports/ftdi_stream.h"
#include "platform/uart8250.h"

namespace hosts::ftdi {

Ft232rModel::Ft232rModel(platform::PortBackend& lines, std::uint16_t base)
    : lines_(lines), base_(base) {}

void Ft232rModel::reset() {
  mode_ = 0;
  receivedCount_ = 0;
  samples_ = 0;
}

void Ft232rModel::setBitMode(std::uint8_t mask, std::uint8_t mode) {
  mask_ = mask;
  mode_ = mode;
  if (mode_ == kSyncBitBang) drive(outputs_);
}

std::uint8_t Ft232rModel::pins() const {
  std::uint8_t inputs = static_cast<std::uint8_t>(kRxd | kDsr | kDcd | kRi | kCts);
  const std::uint8_t status =
      lines_.readPort(static_cast<std::uint16_t>(base_ + platform::uart8250::kModemStatus));
  if ((status & platform::uart8250::kCts) != 0) inputs = static_cast<std::uint8_t>(inputs & ~kCts);
  return static_cast<std::uint8_t>((outputs_ & mask_) | (inputs & ~mask_));
}

std::size_t Ft232rModel::waitingBytes() const {
  return receivedCount_;
}

void Ft232rModel::drive(std::uint8_t outputs) {
  outputs_ = outputs;
  const std::uint8_t now = pins();
  std::uint8_t control = 0;
  if ((now & kDtr) == 0) control |= platform::uart8250::kDtr;
  if ((now & kRts) == 0) control |= platform::uart8250::kRts;
  lines_.writePort(static_cast<std::uint16_t>(base_ + platform::uart8250::kModemControl), control);
}

std::size_t Ft232rModel::write(std::span<const std::uint8_t> bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size() && receivedCount_ < kReceiveBuffer) {
    received_[(receivedFirst_ + receivedCount_) % kReceiveBuffer] = bytes[taken++];
    ++receivedCount_;
  }
  run();
  return taken;
}

void Ft232rModel::run() {
  if (mode_ != kSyncBitBang) {
    receivedCount_ = 0;  // UART data: sent out on TXD, the pins untouched
    return;
  }
  while (receivedCount_ > 0 && samples_ < kTransmitBuffer) {
    const std::uint8_t byte = received_[receivedFirst_];
    receivedFirst_ = (receivedFirst_ + 1) % kReceiveBuffer;
    --receivedCount_;
    // The pins are read before the byte sets them: the sample of a byte shows the one before.
    sampled_[(sampledFirst_ + samples_) % kTransmitBuffer] = pins();
    ++samples_;
    drive(byte);
    ++putOut_;
  }
}

std::size_t Ft232rModel::readPacket(std::span<std::uint8_t> out) {
  if (out.size() < kPacketBytes) return 0;
  const std::uint8_t now = pins();
  std::uint8_t modem = 0x01;
  if (ctsOn(now)) modem |= 0x10;
  if ((now & kDsr) == 0) modem |= 0x20;
  if ((now & kRi) == 0) modem |= 0x40;
  if ((now & kDcd) == 0) modem |= 0x80;
  out[0] = modem;
  out[1] = 0x60;
  std::size_t length = kStatusBytes;
  while (samples_ > 0 && length < kPacketBytes) {
    out[length++] = sampled_[sampledFirst_];
    sampledFirst_ = (sampledFirst_ + 1) % kTransmitBuffer;
    --samples_;
  }
  run();  // room in the transmit buffer: the chip goes on
  return length;
}

bool ModelLink::transfer(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples,
                         std::string& error) {
  if (unplugged) {
    error = "FTDI-Adapter: Eingabe-/Ausgabefehler (abgezogen?)";
    return false;
  }
  ++transfers;
  std::size_t written = chip_.write(bytes);
  std::size_t got = 0;
  std::array<std::uint8_t, kPacketBytes> packet{};
  // Every packet read makes room for the chip to go on; one that brings no sample while bytes
  // are still due means the chip stopped (a stall), which ends the transfer.
  while (got < samples.size()) {
    const std::size_t length = chip_.readPacket(packet);
    ++packetsRead;
    const std::size_t taken =
        samplesOfPackets(std::span(packet).first(length), samples.subspan(got));
    got += taken;
    if (written < bytes.size()) written += chip_.write(bytes.subspan(written));
    if (taken == 0 && written == bytes.size() && chip_.waitingSamples() == 0 &&
        chip_.waitingBytes() == 0) {
      error = "FTDI-Adapter: zu wenige Abtastwerte zurück";
      return false;
    }
  }
  return true;
}

bool ModelLink::reopen(std::string& error) {
  if (unplugged) {
    error = "FTDI-Adapter: nicht gefunden";
    return false;
  }
  chip_.setBitMode(kOutputMask, Ft232rModel::kSyncBitBang);
  return true;
}

}  // namespace hosts::ftdi
