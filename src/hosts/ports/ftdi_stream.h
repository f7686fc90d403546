// The converter's lines as an FT232R's synchronous bit-bang byte stream: pins, the bytes of an
// exchange and of a scan, the 64-byte transfers and their status bytes, the answers read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace hosts::ftdi {

// The FT232R's pins in bit-bang mode, by the RS-232 names of the cable's lines (D0 to D7).
inline constexpr std::uint8_t kTxd = 0x01;
inline constexpr std::uint8_t kRxd = 0x02;
inline constexpr std::uint8_t kRts = 0x04;
inline constexpr std::uint8_t kCts = 0x08;
inline constexpr std::uint8_t kDtr = 0x10;
inline constexpr std::uint8_t kDsr = 0x20;
inline constexpr std::uint8_t kDcd = 0x40;
inline constexpr std::uint8_t kRi = 0x80;
// Outputs: TXD, RTS and DTR, the pins the cable's transceiver takes from the chip; every
// other pin is an input.
inline constexpr std::uint8_t kOutputMask = kTxd | kRts | kDtr;  // 0x15

// The chip's pins are the UART's active-low RTS#, DTR# and CTS#: a line is on (positive on
// the cable, behind the transceiver) while its pin is low. TXD stays high, the line's idle
// mark. The pin byte of DTR and RTS levels (true = on):
constexpr std::uint8_t pinsOf(bool dtrOn, bool rtsOn) {
  return static_cast<std::uint8_t>(kTxd | (dtrOn ? 0 : kDtr) | (rtsOn ? 0 : kRts));
}
// The lines' rest between exchanges: DTR and RTS on.
inline constexpr std::uint8_t kRestPins = pinsOf(true, true);
// CTS on in a sampled pin byte.
constexpr bool ctsOn(std::uint8_t sample) {
  return (sample & kCts) == 0;
}

// The bus: a full-speed chip moves 64-byte packets; each packet it sends back starts with two
// status bytes (modem status, line status), so it carries at most 62 of the samples.
inline constexpr std::size_t kPacketBytes = 64;
inline constexpr std::size_t kStatusBytes = 2;
inline constexpr std::size_t kPacketSamples = kPacketBytes - kStatusBytes;
// What the backend writes at once: as many bytes as one packet brings back as samples. A full
// packet goes back at once; a short one waits for the latency timer, so a scan is padded with
// rest bytes to whole chunks and every read is a full packet. 62 samples wait well within the
// chip's 256-byte transmit buffer (its receive buffer takes 128 bytes from the bus).
inline constexpr std::size_t kChunkBytes = kPacketSamples;
// Bytes of a scan of `bytes` padded to whole chunks.
constexpr std::size_t paddedToChunks(std::size_t bytes) {
  return (bytes + kChunkBytes - 1) / kChunkBytes * kChunkBytes;
}

// The rate at which the chip puts out bytes (and samples the pins) in bit-bang mode, and the
// baud rate that gives it: libftdi multiplies a bit-bang baud rate by 4 for the divisor, and
// each byte then takes 16 of the chip's baud clocks, so bytes follow at the set baud rate.
inline constexpr std::uint32_t kByteRate = 250000;  // 4 µs a byte, a clock period of 8 µs
inline constexpr int kBaudRate = 250000;
// The latency timer of the shortest round trip: the chip sends a short packet back after 1 ms.
inline constexpr unsigned char kLatencyMs = 1;

// The settle pause after an exchange: the system counts to 2000 with no other work; at the
// pace of a PC of its time (10 counts a µs) that is 200 µs, the default of --ftdi-settle.
inline constexpr std::uint32_t kDefaultSettleMicros = 200;
inline constexpr std::uint32_t kLongestSettleMicros = 100000;
// Bytes of rest that last `micros` at kByteRate (at least the time, rounded up).
constexpr std::size_t settleBytes(std::uint32_t micros) {
  return (static_cast<std::size_t>(micros) * kByteRate + 999999) / 1000000;
}

// One exchange on the wire: per step a byte with the clock low and the data bit on RTS and a
// byte with the clock high (the converter takes the bit and shows its answer), then RTS off
// and on again with the clock high, then the settle pause as rest bytes.
inline constexpr std::size_t kStepBytes = 2;
inline constexpr std::size_t kExchangeBytes = 12 * kStepBytes + 2;
constexpr std::size_t exchangeBytes(std::size_t settle) {
  return kExchangeBytes + settle;
}

// Writes the bytes of one exchange sending `sent` (12 RTS levels, step 1 in bit 11, 1 = on)
// followed by `settle` rest bytes into `out` (at least exchangeBytes(settle) long); returns the
// count written.
std::size_t encodeExchange(std::uint16_t sent, std::size_t settle, std::span<std::uint8_t> out);

// Writes the bytes of a scan, exchange after exchange, into `out`; returns the count, 0 when
// `out` is too short.
std::size_t encodeScan(std::span<const std::uint16_t> sent, std::size_t settle,
                       std::span<std::uint8_t> out);

// The answer of one exchange from the samples read back for its bytes (`samples` starts at the
// exchange's first byte and holds at least its 25 first). The chip samples the pins as it puts
// out a byte, before the byte changes them (the one-byte lag), so the pins after step i's clock
// rise (byte 2i, counting from 1) come back with the byte after it: the sample of byte 2i + 1
// gives answer bit i, 1 where CTS is off; step 12's comes with the RTS end pulse's first byte.
// Step 1's bit lands in bit 11.
std::uint16_t decodeExchange(std::span<const std::uint8_t> samples);

// Decodes the answers of a scan of `exchanges` exchanges from the samples of its bytes (one for
// each byte, in order) into `answers`; false when there are fewer samples or answers than that.
bool decodeScan(std::span<const std::uint8_t> samples, std::size_t exchanges, std::size_t settle,
                std::span<std::uint16_t> answers);

// The samples of packets as the chip sends them: strips the two status bytes that open every
// packet of `packets` (the last one may be short) and appends the rest to `samples`; returns
// how many samples it appended, or stops (and returns what it has) where `samples` is full. A
// packet of only its status bytes carries no sample.
std::size_t samplesOfPackets(std::span<const std::uint8_t> packets,
                             std::span<std::uint8_t> samples);

}  // namespace hosts::ftdi
