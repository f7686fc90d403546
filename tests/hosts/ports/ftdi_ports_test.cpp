// The FTDI backend on the FT232R model with the simulated converter on its pins: a scan taken
// whole reads what the converter's own register path reads, within the chip's buffers, and an
// unplugged adapter is an empty bus until it comes back.
#include "hosts/ports/ftdi_ports.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "acquisition/channel_scan.h"
#include "acquisition/converter_exchange.h"
#include "hosts/ports/ftdi_model.h"
#include "hosts/ports/simulated_converter.h"
#include "records/settings.h"
#include "support/machine_fixture.h"

namespace {

using hosts::ConverterDevice;
using hosts::FtdiPorts;
using hosts::SimulatedConverterPorts;
using hosts::ftdi::Ft232rModel;
using hosts::ftdi::ModelLink;

// Every channel at 0 V: what an empty bus reads.
constexpr std::array<double, 8> kSilent{};

class FtdiPortsTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    setDefaults();
  }
  // The values of all 8 channels after one scan through the machine's ports.
  std::array<double, 8> scan() {
    settings.channelCount = 8;
    scanChannels([](std::uint8_t) {});
    std::array<double, 8> values{};
    for (std::uint8_t n = 1; n <= 8; ++n)
      values[n - 1] = channelTable[n].value;
    return values;
  }
};

TEST_F(FtdiPortsTest, AWholeScanReadsWhatTheConvertersRegistersRead) {
  for (const std::uint32_t settle : {0u, 200u, 1000u}) {
    // The same default signals, once on the simulated converter's registers, once through
    // the chip, at several moments of the clock.
    SimulatedConverterPorts direct(hosts::defaultSignals());
    SimulatedConverterPorts behindChip(hosts::defaultSignals());
    Ft232rModel chip(behindChip);
    chip.setBitMode(hosts::ftdi::kOutputMask, Ft232rModel::kSyncBitBang);
    ModelLink link(chip);
    FtdiPorts ports(link, settle);
    for (int turn = 0; turn < 5; ++turn) {
      hosts::setWholeExchanges(false);
      machine().ports = &direct;
      const std::array<double, 8> wanted = scan();
      hosts::setWholeExchanges(true);
      machine().ports = &ports;
      const std::size_t before = link.transfers;
      const std::size_t packetsBefore = link.packetsRead;
      EXPECT_EQ(scan(), wanted) << "settle " << settle << " µs, turn " << turn;
      const std::size_t bytes = 16 * hosts::ftdi::exchangeBytes(ports.settleBytes());
      EXPECT_EQ(link.transfers - before, (bytes + 61) / 62) << "chunks of one packet's samples";
      EXPECT_EQ(link.packetsRead - packetsBefore, link.transfers - before)
          << "every read a full packet";
    }
    EXPECT_EQ(chip.waitingBytes(), 0u);
    EXPECT_EQ(chip.waitingSamples(), 0u);
    EXPECT_EQ(chip.pins() & hosts::ftdi::kOutputMask, hosts::ftdi::kRestPins)
        << "the lines rest with DTR and RTS on";
  }
}

TEST_F(FtdiPortsTest, TheRegisterPathThroughTheChipReadsTheSame) {
  SimulatedConverterPorts direct(hosts::defaultSignals());
  SimulatedConverterPorts behindChip(hosts::defaultSignals());
  Ft232rModel chip(behindChip);
  chip.setBitMode(hosts::ftdi::kOutputMask, Ft232rModel::kSyncBitBang);
  ModelLink link(chip);
  FtdiPorts ports(link, 0);
  hosts::setWholeExchanges(false);
  machine().ports = &direct;
  const std::array<double, 8> wanted = scan();
  // One exchange by one, over the registers: each line change and each status read is one
  // byte on the pins.
  machine().ports = &ports;
  for (std::uint8_t n = 1; n <= 8; ++n) {
    readChannel(n);
    EXPECT_EQ(channelTable[n].value, wanted[n - 1]) << "channel " << int{n};
  }
  hosts::setWholeExchanges(true);
}

TEST_F(FtdiPortsTest, TheChipsBuffersBoundWhatOneWriteTakes) {
  SimulatedConverterPorts lines(hosts::defaultSignals());
  Ft232rModel chip(lines);
  std::array<std::uint8_t, 400> bytes{};
  bytes.fill(hosts::ftdi::kRestPins);
  // Out of bit-bang mode bytes are the UART's data: taken, the pins untouched.
  EXPECT_EQ(chip.write(bytes), Ft232rModel::kReceiveBuffer);
  EXPECT_EQ(chip.bytesPutOut(), 0u);
  chip.setBitMode(hosts::ftdi::kOutputMask, Ft232rModel::kSyncBitBang);
  std::size_t taken = 0;
  for (int i = 0; i < 4; ++i)
    taken += chip.write(std::span(bytes).subspan(taken));
  // 256 samples fill the transmit buffer, then 128 wait in the receive buffer: no more fits.
  EXPECT_EQ(chip.waitingSamples(), Ft232rModel::kTransmitBuffer);
  EXPECT_EQ(chip.waitingBytes(), Ft232rModel::kReceiveBuffer);
  EXPECT_EQ(taken, 384u);
  std::array<std::uint8_t, 64> packet{};
  ASSERT_EQ(chip.readPacket(packet), 64u);
  EXPECT_EQ(packet[0] & 0x01, 0x01);
  EXPECT_EQ(packet[1], 0x60);
  EXPECT_EQ(chip.waitingSamples(), Ft232rModel::kTransmitBuffer) << "62 read, 62 more sampled";
  EXPECT_EQ(chip.waitingBytes(), Ft232rModel::kReceiveBuffer - 62);
}

TEST_F(FtdiPortsTest, AnUnpluggedAdapterIsAnEmptyBusUntilItIsBack) {
  SimulatedConverterPorts lines(hosts::defaultSignals());
  Ft232rModel chip(lines);
  chip.setBitMode(hosts::ftdi::kOutputMask, Ft232rModel::kSyncBitBang);
  ModelLink link(chip);
  std::int64_t nowMs = 0;
  FtdiPorts ports(link, 200, [&nowMs] { return nowMs; });
  machine().ports = &ports;
  const std::array<double, 8> plugged = scan();
  EXPECT_NE(plugged, kSilent);
  link.unplugged = true;
  EXPECT_EQ(scan(), kSilent) << "every channel reads 0 V";
  EXPECT_EQ(ports.readPort(0x2FE), 0xFF);
  EXPECT_NE(ports.failure().find("FTDI-Adapter"), std::string::npos);
  link.unplugged = false;
  const std::size_t before = link.transfers;
  nowMs = 999;
  EXPECT_EQ(scan(), kSilent) << "not tried again within a second";
  EXPECT_EQ(link.transfers, before);
  nowMs = 1000;
  EXPECT_NE(scan(), kSilent) << "back after a second";
}

TEST_F(FtdiPortsTest, AServiceSeesTheAdapterGoAndOpensItAgain) {
  SimulatedConverterPorts lines(hosts::defaultSignals());
  Ft232rModel chip(lines);
  chip.setBitMode(hosts::ftdi::kOutputMask, Ft232rModel::kSyncBitBang);
  ModelLink link(chip);
  std::int64_t nowMs = 0;
  FtdiPorts ports(
      link, 200, [&nowMs] { return nowMs; }, "ftdi:A1B2C3D4");
  hosts::ConverterDevice& device = ports;
  machine().ports = &ports;
  scan();
  EXPECT_EQ(device.missedAccesses(), 0u);
  EXPECT_EQ(device.deviceAt(0x2F8), "ftdi:A1B2C3D4");
  link.unplugged = true;
  scan();
  const std::uint64_t missed = device.missedAccesses();
  EXPECT_GT(missed, 0u) << "a scan that met no adapter";
  scan();
  EXPECT_GT(device.missedAccesses(), missed) << "and every one after it";
  EXPECT_EQ(device.openDeviceAt(0x2F8), EIO) << "still away";
  link.unplugged = false;
  EXPECT_EQ(device.openDeviceAt(0x2F8), 0) << "back at once, without the second's wait";
  const std::uint64_t before = device.missedAccesses();
  EXPECT_NE(scan(), kSilent);
  EXPECT_EQ(device.missedAccesses(), before);
}

}  // namespace
