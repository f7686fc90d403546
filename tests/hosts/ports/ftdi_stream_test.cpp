// The FT232R's bit-bang byte stream: the bytes of exchanges and scans, the one-byte lag of the
// samples, the direction mask, the 64-byte packets and their status bytes.
#include "hosts/ports/ftdi_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace hosts::ftdi;

TEST(FtdiStream, TheDirectionMaskDrivesTxdRtsAndDtrOnly) {
  EXPECT_EQ(kOutputMask, 0x15);
  EXPECT_EQ(kOutputMask & (kRxd | kCts | kDsr | kDcd | kRi), 0);
  // Active-low pins, TXD at its idle mark: lines on are pins low.
  EXPECT_EQ(pinsOf(true, true), kTxd);
  EXPECT_EQ(pinsOf(false, true), kTxd | kDtr);
  EXPECT_EQ(pinsOf(true, false), kTxd | kRts);
  EXPECT_EQ(pinsOf(false, false), kOutputMask);
  EXPECT_TRUE(ctsOn(0x00));
  EXPECT_FALSE(ctsOn(kCts));
}

// The RTS levels of a control word's steps, step 1 in bit 11, as the system sends them.
struct WordCase {
  const char* name;
  std::uint16_t sent;
  std::array<bool, 12> rts;  // step 1 to 12
};

class FtdiExchangeBytes : public testing::TestWithParam<WordCase> {};

TEST_P(FtdiExchangeBytes, EachStepIsClockLowWithDataThenClockHighThenTheEndPulse) {
  const WordCase& c = GetParam();
  std::vector<std::uint8_t> bytes(exchangeBytes(3));
  ASSERT_EQ(encodeExchange(c.sent, 3, bytes), kExchangeBytes + 3);
  for (int step = 0; step < 12; ++step) {
    EXPECT_EQ(bytes[2 * step], pinsOf(false, c.rts[step])) << "step " << step + 1 << " low";
    EXPECT_EQ(bytes[2 * step + 1], pinsOf(true, c.rts[step])) << "step " << step + 1 << " high";
  }
  EXPECT_EQ(bytes[24], pinsOf(true, false));  // RTS off with the clock high
  EXPECT_EQ(bytes[25], kRestPins);            // and on again: the exchange ends
  for (std::size_t i = 26; i < bytes.size(); ++i)
    EXPECT_EQ(bytes[i], kRestPins) << "settle byte " << i;
  for (std::uint8_t b : bytes)
    EXPECT_EQ(b & ~kOutputMask, 0) << "only output pins are set";
}

INSTANTIATE_TEST_SUITE_P(
    ControlWords, FtdiExchangeBytes,
    testing::Values(
        // Channel 1's word "111101110001", sent last character first.
        WordCase{"channel1",
                 0b100011101111,
                 {true, false, false, false, true, true, true, false, true, true, true, true}},
        WordCase{"allOnes",
                 0xFFF,
                 {true, true, true, true, true, true, true, true, true, true, true, true}},
        WordCase{
            "allZeros",
            0x000,
            {false, false, false, false, false, false, false, false, false, false, false, false}},
        WordCase{
            "firstOnly",
            0x800,
            {true, false, false, false, false, false, false, false, false, false, false, false}}),
    [](const testing::TestParamInfo<WordCase>& param) { return std::string(param.param.name); });

// Samples as the chip gives them back for an exchange whose converter shows `answer` (step 1
// first, 1 = CTS off) after each clock rise: the sample of a byte is the pins before it, so
// byte 2i + 1 (from 1) carries step i's answer bit.
std::vector<std::uint8_t> samplesFor(std::uint16_t answer, std::size_t settle) {
  std::vector<std::uint8_t> bytes(exchangeBytes(settle));
  encodeExchange(0xFFF, settle, bytes);
  std::vector<std::uint8_t> samples(bytes.size());
  std::uint8_t before = kRestPins;  // the pins before the exchange's first byte
  bool cts = true;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    samples[i] = static_cast<std::uint8_t>(before | (cts ? 0 : kCts));
    before = bytes[i];
    // Right after the clock rise of step s (byte 2s, from 1) the converter shows bit s.
    if (i % 2 == 1 && i < 24) cts = ((answer >> (11 - i / 2)) & 1u) == 0;
  }
  return samples;
}

TEST(FtdiStream, AnswersComeBackOneByteLate) {
  struct Case {
    std::uint16_t answer;
    const char* what;
  };
  const Case cases[] = {{0xFFF, "CTS off throughout: 1023.75"},
                        {0x000, "CTS on: 0"},
                        {0x800, "step 1 only: 512"},
                        {0x001, "step 12 only: 0.25"},
                        {0xFFC, "steps 1 to 10: 1023"},
                        {0xA5A, "a mixed word"}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> samples = samplesFor(c.answer, 5);
    EXPECT_EQ(decodeExchange(samples), c.answer) << c.what;
    // Read without the lag (the sample of the clock-rise byte itself), the answer would be the
    // bit of the step before: the decoder does not take that one.
    std::uint16_t unlagged = 0;
    for (int step = 1; step <= 12; ++step)
      unlagged =
          static_cast<std::uint16_t>((unlagged << 1) | (ctsOn(samples[2 * step - 1]) ? 0 : 1));
    if (c.answer != 0xFFF && c.answer != 0x000) {
      EXPECT_NE(unlagged, c.answer) << c.what;
    }
  }
}

TEST(FtdiStream, AScanIsItsExchangesInOrderAndDecodesEach) {
  const std::array<std::uint16_t, 4> sent = {0x8EF, 0x8EF, 0x0F0, 0x0F0};
  const std::size_t settle = settleBytes(kDefaultSettleMicros);
  EXPECT_EQ(settle, 50u);  // 200 µs at 4 µs a byte
  std::vector<std::uint8_t> bytes(sent.size() * exchangeBytes(settle));
  ASSERT_EQ(encodeScan(sent, settle, bytes), bytes.size());
  std::vector<std::uint8_t> one(exchangeBytes(settle));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    encodeExchange(sent[i], settle, one);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), bytes.begin() + i * one.size())) << i;
  }
  std::vector<std::uint8_t> small(bytes.size() - 1);
  EXPECT_EQ(encodeScan(sent, settle, small), 0u) << "a buffer too short takes nothing";

  const std::array<std::uint16_t, 4> answers = {0x123, 0xFFF, 0x000, 0x801};
  std::vector<std::uint8_t> samples;
  for (std::uint16_t a : answers) {
    const std::vector<std::uint8_t> s = samplesFor(a, settle);
    samples.insert(samples.end(), s.begin(), s.end());
  }
  std::array<std::uint16_t, 4> decoded{};
  ASSERT_TRUE(decodeScan(samples, 4, settle, decoded));
  EXPECT_EQ(decoded, answers);
  samples.pop_back();
  EXPECT_FALSE(decodeScan(samples, 4, settle, decoded)) << "a sample short";
}

TEST(FtdiStream, PacketsLoseTheirTwoStatusBytes) {
  // Three packets: full (62 samples), full, and a short one of 5; then one of status only.
  std::vector<std::uint8_t> packets;
  std::vector<std::uint8_t> expected;
  std::uint8_t next = 0;
  for (std::size_t samples : {std::size_t{62}, std::size_t{62}, std::size_t{5}, std::size_t{0}}) {
    packets.push_back(0x11);  // modem status, CTS on
    packets.push_back(0x60);  // line status
    for (std::size_t i = 0; i < samples; ++i) {
      packets.push_back(next);
      expected.push_back(next++);
    }
  }
  ASSERT_EQ(packets.size(), 64u + 64u + 7u + 2u);
  std::vector<std::uint8_t> samples(200);
  EXPECT_EQ(samplesOfPackets(std::span(packets).first(64 + 64 + 7), samples), 129u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), samples.begin()));
  // The status-only packet is 2 bytes long on its own: nothing in it.
  EXPECT_EQ(samplesOfPackets(std::span(packets).last(2), samples), 0u);
  // A full output stops where it is full.
  std::vector<std::uint8_t> few(10);
  EXPECT_EQ(samplesOfPackets(packets, few), 10u);
  EXPECT_EQ(few[9], 9);
  EXPECT_EQ(kPacketBytes, 64u);
  EXPECT_EQ(kPacketSamples, 62u);
  EXPECT_EQ(kChunkBytes, 62u) << "one chunk written comes back as one full packet";
  EXPECT_EQ(paddedToChunks(416), 434u);
  EXPECT_EQ(paddedToChunks(434), 434u);
  EXPECT_EQ(paddedToChunks(0), 0u);
}

}  // namespace
