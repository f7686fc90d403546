// The FTDI backend: the converter on an FTDI adapter's pins in synchronous bit-bang mode, a whole
// channel scan in one batch of USB transfers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/ports/converter_device.h"
#include "hosts/ports/ftdi_link.h"
#include "hosts/ports/ftdi_stream.h"
#include "platform/ports.h"

namespace hosts {

// A named device: the adapter answers at every port base. It takes every scan whole
// (takeWholeScan): the scan's bytes, padded with rest bytes to whole chunks, go out in chunks of
// 62 (one packet's samples), each read back before the next, and the answers are decoded from
// the samples. A register access on its own is one byte on
// the pins (a write of the modem control register sets DTR# and RTS#; a read of the modem
// status register samples CTS#, DSR#, RI# and DCD# into bits 4 to 7).
//
// An adapter that fails (unplugged) is an empty bus: the status reads 0xFF, every answer bit is
// 0 (0 V), until the link opens again; it is tried again once a second. The first failure's
// message is kept for the end of the run. A run that must not record an empty bus (the
// service) sees it go through ConverterDevice.
class FtdiPorts final : public platform::PortBackend, public ConverterDevice {
 public:
  // `settleMicros`: the pause after each exchange, as rest bytes at ftdi::kByteRate; `name`
  // the adapter's for messages, as --converter named it ("ftdi:A1B2C3D4").
  FtdiPorts(FtdiLink& link, std::uint32_t settleMicros, std::function<std::int64_t()> clockMs = {},
            std::string name = "ftdi");

  std::uint8_t readPort(std::uint16_t address) override;
  void writePort(std::uint16_t address, std::uint8_t value) override;
  bool takeWholeScan(std::uint16_t base, const std::uint16_t* sent, std::size_t exchanges,
                     std::uint16_t* answers) override;

  // Every byte sent, or a scan or register access that found the adapter away, that met none.
  std::uint64_t missedAccesses() const override { return missed_; }
  // Opens the adapter again now where it went away; 0, or EIO while it is still away.
  int openDeviceAt(std::uint16_t address) override;
  std::string deviceAt(std::uint16_t) override { return name_; }

  std::size_t settleBytes() const { return settle_; }
  // The message of the first failure of the adapter; empty while it has not failed.
  const std::string& failure() const { return failure_; }

 private:
  // Sends `count` bytes of out_ and reads their samples into samples_; false when it failed.
  bool send(std::size_t count);
  bool ready();

  FtdiLink& link_;
  std::size_t settle_;
  std::function<std::int64_t()> clockMs_;
  std::vector<std::uint8_t> out_;      // a whole scan's bytes, made room for at start
  std::vector<std::uint8_t> samples_;  // and their samples
  std::uint8_t control_ = 0x03;        // shadow of the modem control register: DTR and RTS on
  bool lost_ = false;
  std::int64_t nextTryMs_ = 0;
  std::string failure_;
  std::string name_;
  std::uint64_t missed_ = 0;
};

}  // namespace hosts
