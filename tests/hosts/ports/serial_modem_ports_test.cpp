// The serial backend through its system-call seam: line calls, status bits, devices, failures.
#include "hosts/ports/serial_modem_ports.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "acquisition/converter_exchange.h"
#include "records/settings.h"
#include "support/fake_modem_io.h"
#include "support/machine_fixture.h"

namespace {

using hosts::ModemRequest;
using hosts::SerialModemPorts;
using testing_support::FakeModemIo;
using testing_support::ModemCall;

// Each test gets its own fake tty layer and a clock that it moves by hand, so line calls, device
// failures and retry times are exact and need no hardware.
class SerialModemPortsTest : public testing_support::MachineTest {
 protected:
  // Puts a fresh device into the fake before the backend opens it, since a path the fake does not
  // hold fails with ENOENT. Setting a device name makes the backend use that tty at whatever port
  // base is addressed.
  SerialModemPorts::Options named(const char* device = "/dev/ttyUSB0") {
    io.devices[device] = {};
    SerialModemPorts::Options o;
    o.device = device;
    return o;
  }
  std::int64_t nowMs = 0;
  FakeModemIo io;
  // Reads nowMs at each call, so assigning nowMs in a test moves the time of a backend already
  // built.
  std::function<std::int64_t()> clock = [this] { return nowMs; };
};

TEST_F(SerialModemPortsTest, ControlWritesSwitchOnlyTheLinesThatChange) {
  SerialModemPorts ports(named(), io, clock);
  ASSERT_EQ(ports.openNamedDevice(), 0);
  // Opening reads the lines once; that call must not count against the first write.
  io.calls.clear();
  struct Case {
    std::uint8_t write;
    std::vector<ModemCall> calls;
  };
  // The rows depend on their order: each starts from the lines the row before left, the first from
  // DTR and RTS both on. Going from 0xF1 to 0x02 turns RTS on and DTR off, which takes two calls,
  // Set before Clear. Going from 0x00 to 0x03 changes both lines the same way, so one call carries
  // both bits.
  const Case cases[] = {
      {0x02, {{ModemRequest::Clear, TIOCM_DTR}}},
      {0x03, {{ModemRequest::Set, TIOCM_DTR}}},
      {0x01, {{ModemRequest::Clear, TIOCM_RTS}}},
      {0xF1, {}},  // only OUT1, OUT2, loop-back and bit 7: kept in the shadow
      {0x02, {{ModemRequest::Set, TIOCM_RTS}, {ModemRequest::Clear, TIOCM_DTR}}},
      {0x00, {{ModemRequest::Clear, TIOCM_RTS}}},
      {0x03, {{ModemRequest::Set, TIOCM_DTR | TIOCM_RTS}}},
  };
  for (const Case& c : cases) {
    io.calls.clear();
    ports.writePort(0x2FC, c.write);
    EXPECT_EQ(io.calls, c.calls) << int{c.write};
    EXPECT_EQ(ports.readPort(0x2FC), c.write);
    // The count is taken again after the register read, so a read that asked the device would show
    // here as one call too many.
    EXPECT_EQ(io.calls.size(), c.calls.size()) << "reading the shadow makes no call";
    EXPECT_EQ(io.devices["/dev/ttyUSB0"].lines & (TIOCM_DTR | TIOCM_RTS),
              ((c.write & 1) ? TIOCM_DTR : 0) | ((c.write & 2) ? TIOCM_RTS : 0));
  }
}

TEST_F(SerialModemPortsTest, StatusReadsMapTheInputLinesToBitsFourToSeven) {
  SerialModemPorts ports(named(), io, clock);
  ASSERT_EQ(ports.openNamedDevice(), 0);
  struct Case {
    int lines;
    std::uint8_t status;
  };
  // The last two rows have the output lines on as well: DTR and RTS must not leak into the status,
  // and the low four bits stay 0.
  const Case cases[] = {
      {TIOCM_CTS, 0x10},
      {TIOCM_DSR, 0x20},
      {TIOCM_RNG, 0x40},
      {TIOCM_CAR, 0x80},
      {TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CAR | TIOCM_DTR | TIOCM_RTS, 0xF0},
      {TIOCM_DTR | TIOCM_RTS, 0x00},
  };
  for (const Case& c : cases) {
    io.devices["/dev/ttyUSB0"].lines = c.lines;
    io.calls.clear();
    EXPECT_EQ(ports.readPort(0x3FE), c.status) << c.lines;
    // One status read costs exactly one Get, so the value comes from the device each time and not
    // from an earlier read.
    EXPECT_EQ(io.calls, (std::vector<ModemCall>{{ModemRequest::Get, 0}}));
  }
}

TEST_F(SerialModemPortsTest, WithoutADeviceTheBasePicksTheStandardTty) {
  for (int i = 0; i < 4; ++i)
    io.devices["/dev/ttyS" + std::to_string(i)] = {};
  SerialModemPorts ports({}, io, clock);
  const std::pair<std::uint16_t, const char*> bases[] = {
      {0x3F8, "/dev/ttyS0"}, {0x2F8, "/dev/ttyS1"}, {0x3E8, "/dev/ttyS2"}, {0x2E8, "/dev/ttyS3"}};
  // CTS is up on one device at a time, so 0x10 proves that the read reached this tty and not one
  // opened in an earlier turn.
  for (const auto& [base, device] : bases) {
    io.devices[device].lines = TIOCM_CTS;
    EXPECT_EQ(ports.readPort(static_cast<std::uint16_t>(base + 6)), 0x10) << device;
    EXPECT_EQ(io.opened.back(), device);
    io.devices[device].lines = 0;
  }
  EXPECT_EQ(io.openCount(), 4);  // each opened once
  // Bases outside the standard four have no tty: both registers read 0xFF, the write goes nowhere,
  // and the open count below shows that no device was even tried.
  for (const std::uint16_t base : {0x2F0, 0x300, 0x000}) {
    EXPECT_EQ(ports.readPort(static_cast<std::uint16_t>(base + 4)), 0xFF);
    EXPECT_EQ(ports.readPort(static_cast<std::uint16_t>(base + 6)), 0xFF);
    ports.writePort(static_cast<std::uint16_t>(base + 4), 0);
  }
  EXPECT_EQ(io.openCount(), 4);
}

TEST_F(SerialModemPortsTest, ANamedDeviceThatCannotOpenIsReported) {
  SerialModemPorts missing({"/dev/ttyUSB7"}, io, clock);
  EXPECT_EQ(missing.openNamedDevice(), ENOENT);
  // This path exists but is no terminal, so it must be reported with its own error and not as
  // missing.
  io.devices["/dev/notatty"].failWith = ENOTTY;
  SerialModemPorts file({"/dev/notatty"}, io, clock);
  EXPECT_EQ(file.openNamedDevice(), ENOTTY);
  EXPECT_EQ(file.readPort(0x2FE), 0xFF);
}

TEST_F(SerialModemPortsTest, AFailingDeviceIsAnEmptyBusUntilItOpensAgain) {
  SerialModemPorts ports(named(), io, clock);
  ASSERT_EQ(ports.openNamedDevice(), 0);
  // 0xA3 has DTR and RTS on plus high bits that exist only in the shadow; the last check of this
  // test looks for them.
  ports.writePort(0x2FC, 0xA3);
  FakeModemIo::Device& device = io.devices["/dev/ttyUSB0"];
  device.failWith = EIO;  // unplugged
  EXPECT_EQ(ports.readPort(0x2FE), 0xFF);
  // From here the device is gone instead of failing, so a new try ends in a failed open and not in
  // a failed line call.
  device.failWith = 0;
  device.present = false;
  // Taken after the failing read, so the counts below hold only tries made later.
  const int opensAfterFailure = io.openCount();
  io.calls.clear();
  EXPECT_EQ(ports.readPort(0x2FC), 0xFF);
  ports.writePort(0x2FC, 0x00);  // dropped: nothing is there
  EXPECT_EQ(ports.readPort(0x2FE), 0xFF);
  EXPECT_TRUE(io.calls.empty());
  EXPECT_EQ(io.openCount(), opensAfterFailure) << "no new try within the second";
  nowMs = 1000;
  EXPECT_EQ(ports.readPort(0x2FE), 0xFF);  // tried, still gone
  EXPECT_EQ(io.openCount(), opensAfterFailure + 1);
  device.present = true;  // plugged in again; the tty came up with DTR on, RTS off
  device.lines = TIOCM_DTR | TIOCM_CTS;
  // The device is back, but the last try was at 1000 ms and only 500 ms have passed, so the bus
  // still reads empty. At 2000 ms the full second is over and the read itself opens the device.
  nowMs = 1500;
  EXPECT_EQ(ports.readPort(0x2FE), 0xFF);
  nowMs = 2000;
  EXPECT_EQ(ports.readPort(0x2FE), 0x10);
  // The shadow keeps its other bits and takes DTR and RTS from the lines.
  EXPECT_EQ(ports.readPort(0x2FC), 0xA1);
}

TEST_F(SerialModemPortsTest, AnExchangeMakesAtMostFortyFiveCalls) {
  SerialModemPorts ports(named(), io, clock);
  ASSERT_EQ(ports.openNamedDevice(), 0);
  machine().ports = &ports;
  setDefaults();
  // Every step: DTR off and on and one status read; RTS only where it changes (characters 9
  // to 11 select the channel, so the changes differ); RTS off and on at the end.
  const std::size_t kCalls[kChannels] = {42, 42, 42, 42, 44, 42, 42, 40};
  // Twelve steps of three calls make 36, and RTS off and on at the end makes 38. Channel 1 adds
  // four RTS changes for 42, channel 5 adds six for 44 and channel 8 only two for 40.
  for (int n = 1; n <= kChannels; ++n) {
    currentControlWord = channelTable[n].ControlWord;
    converterExchange();  // from the lines' resting state (DTR and RTS on)
    io.calls.clear();
    converterExchange();
    int reads = 0;
    // Adds 1 for a Get and 0 for a line switch. Reads are counted apart because the total alone
    // would not show a read traded for a switch.
    for (const ModemCall& c : io.calls)
      reads += c.request == ModemRequest::Get;
    EXPECT_EQ(reads, 12) << n;
    EXPECT_LE(io.calls.size(), 45u) << n;
    EXPECT_EQ(io.calls.size(), kCalls[n - 1]) << n;
  }
}

// Every pair of control values written one after the other, on a pretend tty.
TEST(SerialBackendCalls, EveryControlWriteSwitchesOnlyTheDtrAndRtsItChanges) {
  FakeModemIo io("/dev/ttyS0", {.lines = TIOCM_DTR | TIOCM_RTS | TIOCM_OUT2});
  SerialModemPorts ports({"/dev/ttyS0"}, io, [] { return std::int64_t{0}; });
  ASSERT_EQ(ports.openNamedDevice(), 0);
  ASSERT_EQ(io.calls.size(), 1u);  // opening reads the lines once
  EXPECT_EQ(io.calls[0].request, ModemRequest::Get);
  for (int before = 0; before < 256; ++before) {
    for (int after = 0; after < 256; ++after) {
      // Brings the lines and the shadow to a known start; its calls are cleared so that only the
      // second write is judged.
      ports.writePort(0x3FC, static_cast<std::uint8_t>(before));
      io.calls.clear();
      ports.writePort(0x3FC, static_cast<std::uint8_t>(after));
      int on = 0;
      int off = 0;
      for (const ModemCall& c : io.calls) {
        // The write must work out the change from the shadow; asking the device first would add a
        // call to each step of an exchange.
        ASSERT_NE(c.request, ModemRequest::Get) << before << " " << after;
        (c.request == ModemRequest::Set ? on : off) |= c.bits;
        ASSERT_NE(c.bits, 0);
      }
      // Bit 0 is DTR and bit 1 is RTS. With before 1 and after 2, changed is 3: RTS must be in on,
      // DTR in off, and two calls are due.
      const int changed = (before ^ after) & 3;
      ASSERT_EQ(on,
                ((changed & after & 1) ? TIOCM_DTR : 0) | ((changed & after & 2) ? TIOCM_RTS : 0))
          << before << " " << after;
      ASSERT_EQ(off,
                ((changed & before & 1) ? TIOCM_DTR : 0) | ((changed & before & 2) ? TIOCM_RTS : 0))
          << before << " " << after;
      // A write that changes neither line makes no call, one per direction of change else.
      ASSERT_EQ(io.calls.size(), static_cast<std::size_t>((on != 0) + (off != 0)));
      // All eight bits read back, also those that switch no line.
      ASSERT_EQ(ports.readPort(0x3FC), after);
    }
  }
}

}  // namespace
