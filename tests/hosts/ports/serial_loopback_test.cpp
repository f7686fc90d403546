// The serial backend end to end on a real 8250 at 0x3F8 (/dev/ttyS0) in loop-back mode, where
// CTS follows RTS: every answer bit is the complement of the bit sent. Skipped without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "acquisition/channel_scan.h"
#include "acquisition/converter_exchange.h"
#include "core/settings.h"
#include "hosts/ports/serial_modem_ports.h"
#include "support/machine_fixture.h"

#ifndef TIOCM_LOOP
#define TIOCM_LOOP 0x8000  // the 8250 driver's loop-back bit (asm-generic/termios.h)
#endif

namespace {

class SerialLoopbackTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    fd_ = ::open("/dev/ttyS0", O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) GTEST_SKIP() << "no /dev/ttyS0";
    int loop = TIOCM_LOOP;
    int lines = 0;
    if (::ioctl(fd_, TIOCMBIS, &loop) != 0 || ::ioctl(fd_, TIOCMGET, &lines) != 0 ||
        !(lines & TIOCM_LOOP)) {
      GTEST_SKIP() << "/dev/ttyS0 has no loop-back mode";
    }
  }
  void TearDown() override {
    if (fd_ >= 0) {
      int loop = TIOCM_LOOP;
      ::ioctl(fd_, TIOCMBIC, &loop);
      ::close(fd_);
    }
    MachineTest::TearDown();
  }
  int fd_ = -1;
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
