// The converter exchange against a recording port: the register accesses and the answer bits.
#include "acquisition/converter_exchange.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "acquisition/recording_ports.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::PortAccess;
using testing_support::RecordingPorts;

class ConverterExchangeTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    machine().ports = &ports;
    // The expected addresses follow from this base: 0x2FC is the modem control register (base +
    // 4), 0x2FE the modem status register (base + 6).
    settings.portBase = 0x2F8;
  }
  // The RTS level (true = on) of every data phase (the second write of each step).
  std::vector<bool> rtsPerStep() const {
    // A step takes seven accesses: three read and write pairs, then the status read. Counted from
    // 0, the second write is access 3 of its step, so step 2 is found at index 10. This holds only
    // while `accesses` starts with the exchange being looked at and contains all its steps.
    std::vector<bool> levels;
    for (std::size_t step = 0; step < 12; ++step)
      levels.push_back(ports.accesses[step * 7 + 3].value & 2);
    return levels;
  }
  RecordingPorts ports;
};

TEST_F(ConverterExchangeTest, MakesTheEightyEightAccessesInOrder) {
  // Channel 1's word, with OUT2, loop-back and bit 7 set beforehand: these must stay.
  ports.control = 0xA8;
  currentControlWord = "111101110001";
  converterExchange();
  // The three control-register writes of each step: DTR off, RTS data, DTR on.
  const std::array<std::array<std::uint8_t, 3>, 12> stepWrites = {{
      {0xA8, 0xAA, 0xAB},
      {0xAA, 0xA8, 0xA9},
      {0xA8, 0xA8, 0xA9},
      {0xA8, 0xA8, 0xA9},
      {0xA8, 0xAA, 0xAB},
      {0xAA, 0xAA, 0xAB},
      {0xAA, 0xAA, 0xAB},
      {0xAA, 0xA8, 0xA9},
      {0xA8, 0xAA, 0xAB},
      {0xAA, 0xAA, 0xAB},
      {0xAA, 0xAA, 0xAB},
      {0xAA, 0xAA, 0xAB},
  }};
  std::vector<PortAccess> expected;
  std::uint8_t control = 0xA8;
  // Each write is preceded by a read that returns the value last written, so `control` follows the
  // register through the whole expected list.
  const auto readModifyWrite = [&](std::uint8_t written) {
    expected.push_back({0x2FC, false, control});
    expected.push_back({0x2FC, true, written});
    control = written;
  };
  for (const auto& writes : stepWrites) {
    for (std::uint8_t w : writes)
      readModifyWrite(w);
    // No CTS levels are queued here, so each status read reports CTS off, 0xE0.
    expected.push_back({0x2FE, false, 0xE0});
  }
  readModifyWrite(0xA9);  // RTS off with the clock high
  readModifyWrite(0xAB);  // and at once on again
  ASSERT_EQ(ports.accesses.size(), 88u);
  EXPECT_EQ(ports.accesses, expected);
  EXPECT_EQ(rtsPerStep(), (std::vector<bool>{true, false, false, false, true, true, true, false,
                                             true, true, true, true}));
  EXPECT_EQ(settleCounter, 2000);
}

TEST_F(ConverterExchangeTest, EndsWithRtsOffAndOnWithTheClockHigh) {
  // Also when step 12 already sent a 1 (RTS on), RTS drops once more before the end.
  currentControlWord = "111111111111";
  converterExchange();
  ASSERT_EQ(ports.accesses.size(), 88u);
  // The twelve steps fill indexes 0 to 83. The closing two read and write pairs follow at 84 to
  // 87, with their writes at 85 and 87.
  const PortAccess& off = ports.accesses[85];
  const PortAccess& on = ports.accesses[87];
  EXPECT_TRUE(off.write);
  EXPECT_EQ(off.value & 3, 1);  // DTR on, RTS off
  EXPECT_TRUE(on.write);
  EXPECT_EQ(on.value & 3, 3);  // DTR on, RTS on
  EXPECT_EQ(ports.control & 3, 3);
}

TEST_F(ConverterExchangeTest, ReadsThePortBaseAfreshForEveryAccess) {
  currentControlWord = "111101110001";
  // The hook runs after access 44, so index 44 is the first to use the new base. That falls inside
  // step 7, between the write that drops DTR and the next read, so a base fetched once per
  // exchange or once per step would fail here.
  ports.afterAccess = [](std::size_t n) {
    if (n == 44) settings.portBase = 0x3F8;
  };
  converterExchange();
  ASSERT_EQ(ports.accesses.size(), 88u);
  for (std::size_t i = 0; i < 88; ++i) {
    const std::uint16_t base = i < 44 ? 0x2F8 : 0x3F8;
    // Clearing the low three bits removes the register offset: 0x2FC and 0x2FE both become 0x2F8.
    EXPECT_EQ(ports.accesses[i].address & ~7u, base) << "access " << i + 1;
  }
}

// CTS off counts as a 1. Step 1 weighs 512 and each later step half of the one before, down to
// 0.25 in step 12, so steps 1 to 10 add up to 1023 and all twelve to 1023.75. One more halving
// leaves bitWeight at 0.125.
TEST_F(ConverterExchangeTest, SumsTheAnswerBitsWithFallingWeights) {
  struct Case {
    const char* what;
    std::vector<bool> ctsOn;  // per step 1 to 12
    double raw;
  };
  const std::vector<bool> allOff(12, false);
  const std::vector<bool> allOn(12, true);
  std::vector<bool> onlyFirstOff = allOn;
  onlyFirstOff[0] = false;
  std::vector<bool> onlyLastOff = allOn;
  onlyLastOff[11] = false;
  std::vector<bool> firstTenOff = allOff;
  firstTenOff[10] = firstTenOff[11] = true;
  const Case cases[] = {
      {"CTS off in every step", allOff, 1023.75},
      {"CTS on in every step", allOn, 0},
      {"CTS off in step 1 only", onlyFirstOff, 512},
      {"CTS off in step 12 only", onlyLastOff, 0.25},
      {"CTS off in steps 1 to 10", firstTenOff, 1023},
  };
  currentControlWord = "111101110001";
  for (const Case& c : cases) {
    ports.cts.assign(c.ctsOn.begin(), c.ctsOn.end());
    // A leftover value that would show up in the result if the exchange did not start its sum
    // afresh.
    rawValue = 777;
    converterExchange();
    EXPECT_EQ(rawValue, c.raw) << c.what;
    EXPECT_EQ(bitWeight, 0.125) << c.what;
  }
}

TEST_F(ConverterExchangeTest, ReferenceVoltageIsAlwaysFive) {
  settings.calibrationVoltage = 4.5;
  // Both voltages are set to something other than 5, so the result can come neither from the
  // calibration setting nor from the earlier value.
  referenceVoltage = 1.0;
  currentControlWord = "111101110001";
  converterExchange();
  EXPECT_EQ(referenceVoltage, 5.0);
}

TEST_F(ConverterExchangeTest, OnlyAZeroCharacterSendsAZero) {
  struct Case {
    const char* word;
    std::vector<bool> rts;  // per step; step i sends character 13 - i
  };
  const std::vector<bool> ones(12, true);
  // Positions past the end of a short word go out as ones, as do blanks and letters, the letter O
  // included. In the last word only characters 12 and 4 are zeros, which puts the off levels in
  // steps 1 and 9.
  const Case cases[] = {
      {"", ones},
      {"0", {true, true, true, true, true, true, true, true, true, true, true, false}},
      {"00 1", {true, true, true, true, true, true, true, true, true, true, false, false}},
      {"a b0xO11 1 0", {false, true, true, true, true, true, true, true, false, true, true, true}},
  };
  for (const Case& c : cases) {
    // rtsPerStep counts from the front of the list, so the accesses of the previous word must go
    // first.
    ports.accesses.clear();
    currentControlWord = c.word;
    converterExchange();
    ASSERT_EQ(ports.accesses.size(), 88u);
    EXPECT_EQ(rtsPerStep(), c.rts) << "'" << c.word << "'";
  }
}

TEST_F(ConverterExchangeTest, KeepsBitsTwoToSevenOfTheControlRegister) {
  currentControlWord = "111101110001";
  for (const std::uint8_t before : {0x00, 0xFC, 0x54, 0xAB, 0xFF}) {
    ports.control = before;
    converterExchange();
    // DTR and RTS end up on whatever they were before, and the upper six bits stay: 0x54 becomes
    // 0x57.
    EXPECT_EQ(ports.control, (before & 0xFC) | 0x03) << int{before};
    for (const PortAccess& a : ports.accesses) {
      if (a.write) {
        EXPECT_EQ(a.value & 0xFC, before & 0xFC);
      }
    }
    // The next starting value has other upper bits, so writes left over from this one would fail
    // its check.
    ports.accesses.clear();
  }
}

}  // namespace
