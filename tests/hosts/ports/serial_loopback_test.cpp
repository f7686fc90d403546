// The serial backend end to end on a real 8250 at 0x3F8 (/dev/ttyS0) in loop-back mode, where
// CTS follows RTS: every answer bit is the complement of the bit sent. Skipped without one.
#include <gtest/gtest.h>

#include <optional>

#include "acquisition/channel_scan.h"
#include "acquisition/converter_exchange.h"
#include "core/settings.h"
#include "hosts/ports/serial_modem_ports.h"
#include "support/machine_fixture.h"
#include "support/uart_loopback.h"

namespace {

class SerialLoopbackTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Held and looped back for the test; the guard also keeps other tests off the port.
    uart_.emplace();
    if (!uart_->ready()) GTEST_SKIP() << uart_->skipReason();
  }
  void TearDown() override {
    machine().ports = nullptr;
    uart_.reset();
    MachineTest::TearDown();
  }
  std::optional<testing_support::UartLoopback> uart_;
};

TEST_F(SerialLoopbackTest, AnswersTheComplementOfTheWordSent) {
  hosts::SerialModemPorts ports({});
  machine().ports = &ports;
  setDefaults();
  settings.portBase = 0x3F8;
  struct Case {
    std::uint8_t channel;
    double raw;
  };
  // Channel 1 sends 1,0,0,0,1,1,1,0,1,1,1,1 in step order: 256 + 128 + 64 + 4 comes back.
  // Channel 8 sends a single 0 in step 8, worth 4.
  const Case cases[] = {{1, 452}, {8, 4}};
  for (const Case& c : cases) {
    readChannel(c.channel);
    EXPECT_EQ(rawValue, c.raw) << int{c.channel};
  }
  EXPECT_EQ(ports.readPort(0x3FC) & 3, 3);  // DTR and RTS on after the exchange
}

}  // namespace
