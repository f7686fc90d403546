// The real exchange and scan against the simulated converter: values, clamping, the pipeline.
#include "hosts/ports/simulated_converter.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/channel_scan.h"
#include "acquisition/converter_exchange.h"
#include "hosts/ports/port_backends.h"
#include "hosts/ports/replay_converter.h"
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

// One exchange's results and what the registers of the four UARTs read after it.
struct ExchangeTrace {
  std::vector<double> values;  // rawValue, bitWeight, then the counters
  std::vector<int> registers;  // base + 0 to 7 of each standard port, and of the port base
  bool operator==(const ExchangeTrace&) const = default;
};

// Runs the exchanges of `words` at `base` on the backend `make` builds, after a write of
// `control` to the modem control register, with whole exchanges on or off.
template <class Make>
std::vector<ExchangeTrace> exchangesOf(Make make, std::uint16_t base, std::uint8_t control,
                                       const std::vector<std::string>& words, bool whole) {
  hosts::setWholeExchanges(whole);
  auto ports = make();
  platform::machine().ports = ports.get();
  settings.portBase = base;
  ports->writePort(static_cast<std::uint16_t>(base + 4), control);
  std::vector<ExchangeTrace> traces;
  for (const std::string& word : words) {
    currentControlWord = word;
    converterExchange();
    ExchangeTrace t;
    t.values = {rawValue, bitWeight, static_cast<double>(stepCounter),
                static_cast<double>(settleCounter), referenceVoltage};
    for (std::uint16_t b : {0x3F8, 0x2F8, 0x3E8, 0x2E8, static_cast<int>(base)}) {
      for (std::uint16_t r = 0; r < 8; ++r)
        t.registers.push_back(ports->readPort(static_cast<std::uint16_t>(b + r)));
    }
    traces.push_back(t);
  }
  platform::machine().ports = nullptr;
  hosts::setWholeExchanges(true);
  return traces;
}

TEST_F(SimulatedConverterTest, AWholeExchangeEndsAsItsRegisterAccessesDo) {
  SignalSet signals;
  for (int k = 0; k < 8; ++k)
    signals[static_cast<std::size_t>(k)] = {SignalKind::Constant, 0.3 + 0.61 * k, 0, 0};
  hosts::RecordedConversions recorded;
  recorded.channels = 3;
  recorded.quarters = {100, 2000, 4095, 7, hosts::RecordedConversions::kNotRecorded, 0, 3000, 1, 2,
                       3,   4,    5,    6};  // the last sample is cut short
  using Backend = std::unique_ptr<hosts::ConverterLinePorts>;
  const std::function<Backend()> backends[] = {
      [&] { return Backend(std::make_unique<SimulatedConverterPorts>(signals)); },
      [&] { return Backend(std::make_unique<SimulatedConverterPorts>(signals, false)); },
      [&] { return Backend(std::make_unique<hosts::ReplayConverterPorts>(recorded)); },
  };
  // Every channel, the replay's first channel three times in a row, a blank and a short word.
  std::vector<std::string> words;
  for (int n : {1, 1, 5, 5, 8, 8, 2, 2, 1, 1, 1, 1, 3, 3, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1})
    words.emplace_back(channelTable[n].ControlWord.view());
  words.insert(words.end(), {"1111 1110001", "0110", "", "111101110001"});
  const std::uint16_t bases[] = {0x2F8, 0x3F8, 0x2E8, 0x300, 0x2FC, 0x2F9};
  const std::uint8_t controls[] = {0x00, 0x03, 0x01, 0x0C, 0x1D, 0xE2};
  for (std::size_t b = 0; b < std::size(backends); ++b) {
    for (std::uint16_t base : bases) {
      for (std::uint8_t control : controls) {
        const auto bitwise = exchangesOf(backends[b], base, control, words, false);
        const auto whole = exchangesOf(backends[b], base, control, words, true);
        EXPECT_TRUE(bitwise == whole)
            << "backend " << b << ", base " << std::hex << base << ", control " << int{control};
      }
    }
  }
  // Taken whole at a UART's own base; at a base inside a UART's registers only by its accesses.
  SimulatedConverterPorts ports(signals);
  std::uint16_t answer = 0;
  EXPECT_TRUE(ports.takeWholeExchange(0x2F8, 0x0F71, answer));
  EXPECT_FALSE(ports.takeWholeExchange(0x2FC, 0x0F71, answer));
  EXPECT_FALSE(ports.takeWholeExchange(0x300, 0x0F71, answer));  // no UART there
}

}  // namespace
