// The real exchange and scan against the simulated converter: values, clamping, the pipeline.
#include "hosts/ports/simulated_converter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "acquisition/channel_scan.h"
#include "acquisition/converter_exchange.h"
#include "hosts/ports/port_backends.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

using hosts::Signal;
using hosts::SignalKind;
using hosts::SignalSet;
using hosts::SimulatedConverterPorts;

SignalSet constants(double volts) {
  SignalSet s;
  s.fill(Signal{SignalKind::Constant, volts, 0, 0});
  return s;
}

class SimulatedConverterTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    setDefaults();  // the channels' control words, port base 0x2F8
  }
  void use(SimulatedConverterPorts& ports) { machine().ports = &ports; }
};

TEST_F(SimulatedConverterTest, EveryChannelReadsItsConstantVoltage) {
  struct Case {
    double volts;
    double reading;  // the stored value
  };
  const Case cases[] = {
      {0.0, 0.0},
      {1.2, 1.19990224828935},  // 245.5 counts, the nearest quarter
      {2.50244379276637, 2.50244379276637},
      {5.0, 5.0},
      {6.0, 5.00366568914956},  // clamped to 1023.75
      {-0.7, 0.0},              // clamped to 0
  };
  for (const Case& c : cases) {
    SimulatedConverterPorts ports(constants(c.volts));
    use(ports);
    for (std::uint8_t n = 1; n <= 8; ++n) {
      readChannel(n);
      EXPECT_NEAR(channelTable[n].value, c.reading, 1e-13) << c.volts << " V, channel " << int{n};
    }
  }
}

TEST_F(SimulatedConverterTest, EachChannelAnswersWithItsOwnSignal) {
  SignalSet signals;
  for (int k = 0; k < 8; ++k) {
    signals[static_cast<std::size_t>(k)] = {SignalKind::Constant, 0.5 * (k + 1), 0, 0};
  }
  SimulatedConverterPorts ports(signals);
  use(ports);
  settings.channelCount = 8;
  // Backwards and forwards, so that no channel can take its value from its neighbour.
  for (std::uint8_t n = 8; n >= 1; --n)
    readChannel(n);
  for (std::uint8_t n = 1; n <= 8; ++n)
    EXPECT_NEAR(channelTable[n].value, 0.5 * n, 0.002) << int{n};
  scanChannels([](std::uint8_t) {});
  for (std::uint8_t n = 1; n <= 8; ++n)
    EXPECT_NEAR(channelTable[n].value, 0.5 * n, 0.002) << int{n};
}

TEST_F(SimulatedConverterTest, AnExchangeAnswersForTheChannelSelectedBefore) {
  SignalSet signals = constants(0);
  signals[0].a = 1.0;  // 204.6 counts: 204.5
  signals[1].a = 2.0;  // 409.2 counts: 409.25
  SimulatedConverterPorts ports(signals);
  use(ports);
  readChannel(1);
  currentControlWord = channelTable[2].ControlWord;
  converterExchange();
  EXPECT_EQ(rawValue, 204.5);  // still channel 1's conversion
  converterExchange();
  EXPECT_EQ(rawValue, 409.25);
  currentControlWord = channelTable[1].ControlWord;
  converterExchange();
  EXPECT_EQ(rawValue, 409.25);
  converterExchange();
  EXPECT_EQ(rawValue, 204.5);
}

TEST_F(SimulatedConverterTest, NoConverterReadsFullScaleOnEveryChannel) {
  SimulatedConverterPorts ports(constants(1.0), false);
  use(ports);
  for (std::uint8_t n = 1; n <= 8; ++n) {
    readChannel(n);
    EXPECT_EQ(rawValue, 1023.75) << int{n};
  }
}

// "--converter none" builds UARTs with nothing on their lines: whatever the signals, every
// channel reads full scale through the real exchange. "sim" with the same signals reads them.
TEST_F(SimulatedConverterTest, ConverterNoneReadsFullScaleThroughTheExchange) {
  struct Case {
    const char* converter;
    const char* sim;
    double raw;
  };
  const Case cases[] = {
      {"none", "", 1023.75},
      {"none", "1=const:1,2=const:1,3=const:1,4=const:1,5=const:1,6=const:1,7=const:1,8=const:1",
       1023.75},
      {"sim", "1=const:1,2=const:1,3=const:1,4=const:1,5=const:1,6=const:1,7=const:1,8=const:1",
       204.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.converter) + " " + c.sim);
    std::string error;
    const std::unique_ptr<platform::PortBackend> ports =
        hosts::makePortBackend(c.converter, c.sim, error);
    ASSERT_TRUE(ports) << error;
    machine().ports = ports.get();
    for (std::uint8_t n = 1; n <= 8; ++n) {
      readChannel(n);
      EXPECT_EQ(rawValue, c.raw) << int{n};
    }
    machine().ports = nullptr;
  }
}

TEST_F(SimulatedConverterTest, AnswersAtTheFourStandardBasesOnly) {
  SimulatedConverterPorts ports(constants(2.50244379276637));
  use(ports);
  for (const std::uint16_t base : {0x3F8, 0x2F8, 0x3E8, 0x2E8}) {
    settings.portBase = base;
    readChannel(1);
    EXPECT_EQ(rawValue, 512) << std::hex << base;
  }
  for (const std::uint16_t base : {0x000, 0x2F0, 0x300, 0x3E0}) {
    settings.portBase = base;
    for (std::uint16_t r = 0; r < 8; ++r) {
      EXPECT_EQ(ports.readPort(static_cast<std::uint16_t>(base + r)), 0xFF) << std::hex << base;
    }
    readChannel(1);
    // An empty bus shows CTS on in every step.
    EXPECT_EQ(rawValue, 0) << std::hex << base;
  }
}

TEST_F(SimulatedConverterTest, ControlRegisterReadsBackAndStatusShowsOnlyCts) {
  SimulatedConverterPorts ports(constants(0));
  for (const std::uint8_t v : {0x00, 0x1F, 0xA5, 0xFF}) {
    ports.writePort(0x2FC, v);
    EXPECT_EQ(ports.readPort(0x2FC), v);
    EXPECT_EQ(ports.readPort(0x2FE) & 0xEF, 0);
  }
}

// A host whose clock the test sets.
class ClockHost final : public platform::Host {
 public:
  std::int64_t ms = 0;
  platform::ClockTime timeOfDay() override { return {}; }
  std::int64_t elapsedMs() override { return ms; }
  platform::CalendarDate dateOf(const platform::ClockTime&) override { return {}; }
  void delayMs(unsigned) override {}
  void pollInput() override {}
  void waitForKeyOrTime(const platform::ClockTime&) override {}
  void waitForKey() override {}
  bool graphicsAvailable() override { return false; }
};

TEST_F(SimulatedConverterTest, SignalsFollowTheHostClock) {
  SignalSet signals = constants(0);
  signals[2] = {SignalKind::Ramp, 0.0, 5.0, 1000};
  SimulatedConverterPorts ports(signals);
  use(ports);
  ClockHost clock;
  machine().host = &clock;
  for (const std::int64_t ms : {0, 250, 500, 1000, 5000}) {
    clock.ms = ms;
    readChannel(3);
    EXPECT_NEAR(channelTable[3].value, std::min<double>(ms, 1000) / 1000.0 * 5.0, 0.0013) << ms;
  }
  machine().host = nullptr;
}

}  // namespace
