// The FT232R's synchronous bit-bang byte stream of the converter's exchanges.
#include "hosts/ports/ftdi_stream.h"

#include <algorithm>

namespace hosts::ftdi {

std::size_t encodeExchange(std::uint16_t sent, std::size_t settle, std::span<std::uint8_t> out) {
  const std::size_t size = exchangeBytes(settle);
  if (out.size() < size) return 0;
  std::size_t at = 0;
  for (int step = 1; step <= 12; ++step) {
    const bool rts = ((sent >> (12 - step)) & 1u) != 0;
    out[at++] = pinsOf(false, rts);  // clock low, the data bit on RTS
    out[at++] = pinsOf(true, rts);   // clock high: the converter takes it, shows its answer
  }
  out[at++] = pinsOf(true, false);  // RTS off and at once on again, the clock high: the end
  out[at++] = kRestPins;
  std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), settle, kRestPins);
  return size;
}

std::size_t encodeScan(std::span<const std::uint16_t> sent, std::size_t settle,
                       std::span<std::uint8_t> out) {
  const std::size_t each = exchangeBytes(settle);
  if (out.size() < sent.size() * each) return 0;
  std::size_t at = 0;
  for (const std::uint16_t word : sent)
    at += encodeExchange(word, settle, out.subspan(at, each));
  return at;
}

std::uint16_t decodeExchange(std::span<const std::uint8_t> samples) {
  std::uint16_t answer = 0;
  for (std::size_t step = 1; step <= 12; ++step) {
    // Byte 2 * step + 1 counting from 1, the one after the clock's rise.
    const bool bit = samples.size() > 2 * step && !ctsOn(samples[2 * step]);
    answer = static_cast<std::uint16_t>((answer << 1) | (bit ? 1u : 0u));
  }
  return answer;
}

bool decodeScan(std::span<const std::uint8_t> samples, std::size_t exchanges, std::size_t settle,
                std::span<std::uint16_t> answers) {
  const std::size_t each = exchangeBytes(settle);
  if (samples.size() < exchanges * each || answers.size() < exchanges) return false;
  for (std::size_t i = 0; i < exchanges; ++i)
    answers[i] = decodeExchange(samples.subspan(i * each, each));
  return true;
}

std::size_t samplesOfPackets(std::span<const std::uint8_t> packets,
                             std::span<std::uint8_t> samples) {
  std::size_t taken = 0;
  for (std::size_t at = 0; at < packets.size(); at += kPacketBytes) {
    const std::size_t packet = std::min(kPacketBytes, packets.size() - at);
    for (std::size_t i = kStatusBytes; i < packet; ++i) {
      if (taken == samples.size()) return taken;
      samples[taken++] = packets[at + i];
    }
  }
  return taken;
}

}  // namespace hosts::ftdi
