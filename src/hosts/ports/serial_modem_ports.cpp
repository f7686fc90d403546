// The serial backend: shadow control register, line switching and status mapping on a tty.
#include "hosts/ports/serial_modem_ports.h"

#include <sys/ioctl.h>

#include <utility>

#include "hosts/ports/host_clock.h"
#include "platform/uart8250.h"

namespace hosts {

using namespace platform::uart8250;

// The kernel's TIOCM line bits and the 8250's register bits, both ways, only here.

std::uint8_t modemStatusOf(int tiocm) {
  std::uint8_t status = 0;
  if (tiocm & TIOCM_CTS) status |= kCts;
  if (tiocm & TIOCM_DSR) status |= kDsr;
  if (tiocm & TIOCM_RNG) status |= kRi;
  if (tiocm & TIOCM_CAR) status |= kDcd;
  return status;
}

std::uint8_t modemControlOf(int tiocm) {
  return static_cast<std::uint8_t>(((tiocm & TIOCM_DTR) ? kDtr : 0) |
                                   ((tiocm & TIOCM_RTS) ? kRts : 0));
}

int modemLinesOf(std::uint8_t control) {
  return ((control & kDtr) ? TIOCM_DTR : 0) | ((control & kRts) ? TIOCM_RTS : 0);
}

SerialModemPorts::SerialModemPorts(Options options, ModemIo& io,
                                   std::function<std::int64_t()> clockMs)
    : options_(std::move(options)), io_(io), clockMs_(std::move(clockMs)) {
  // An empty function means the caller gave no clock; calling it would throw.
  if (!clockMs_) clockMs_ = hostClockMs;
  if (!options_.device.empty()) {
    lines_[0].path = options_.device;
  } else {
    // The array index is both the number in the device name and what standardPortIndex returns in
    // lineAt, so the order must stay.
    for (std::size_t i = 0; i < lines_.size(); ++i)
      lines_[i].path = "/dev/ttyS" + std::to_string(i);
  }
}

SerialModemPorts::~SerialModemPorts() {
  for (Line& line : lines_) {
    if (line.fd >= 0) io_.close(line.fd);
  }
}

int SerialModemPorts::openNamedDevice() {
  return open(lines_[0]);
}

int SerialModemPorts::openDeviceAt(std::uint16_t address) {
  Line* line = lineAt(address);
  return line ? open(*line) : 0;
}

std::string SerialModemPorts::deviceAt(std::uint16_t address) {
  const Line* line = lineAt(address);
  return line ? line->path : std::string();
}

SerialModemPorts::Line* SerialModemPorts::lineAt(std::uint16_t address) {
  if (!options_.device.empty()) return &lines_[0];
  const int index = standardPortIndex(address);
  return index < 0 ? nullptr : &lines_[static_cast<std::size_t>(index)];
}

// Leaves `line` untouched unless both the open and the first line reading succeed. The descriptor
// is stored only then, so a file that is no tty is closed again and never counts as open.
int SerialModemPorts::open(Line& line) {
  if (line.fd >= 0) return 0;
  int fd = -1;
  if (const int error = io_.open(line.path, fd); error != 0) return error;
  // The lines start as the system left them (opening a tty usually raises DTR and RTS); the
  // shadow takes them over and keeps its other bits.
  int bits = 0;
  if (const int error = io_.lines(fd, ModemRequest::Get, bits); error != 0) {
    io_.close(fd);
    return error;
  }
  line.fd = fd;
  // With a shadow of 0x0B and only DTR raised on the tty, the result is 0x09: bit 3 stays, RTS
  // goes.
  line.control = static_cast<std::uint8_t>((line.control & ~(kDtr | kRts)) | modemControlOf(bits));
  return 0;
}

// Opens the device on demand, at most once per interval after a failure. If an attempt fails at
// 5000 ms with the default interval, accesses before 6000 ms return false without a system call.
bool SerialModemPorts::ready(Line& line) {
  if (line.fd >= 0) return true;
  const std::int64_t now = clockMs_();
  if (now < line.nextTryMs) return false;
  if (open(line) == 0) return true;
  line.nextTryMs = now + options_.reopenIntervalMs;
  return false;
}

void SerialModemPorts::lost(Line& line) {
  ++missed_;
  io_.close(line.fd);
  line.fd = -1;
  line.nextTryMs = clockMs_() + options_.reopenIntervalMs;
}

std::uint8_t SerialModemPorts::readPort(std::uint16_t address) {
  Line* line = lineAt(address);
  if (!line || !ready(*line)) {
    ++missed_;
    return 0xFF;  // no device: an empty bus
  }
  switch (registerOf(address)) {
    case kModemControl:
      return line->control;
    case kModemStatus: {
      int bits = 0;
      if (io_.lines(line->fd, ModemRequest::Get, bits) != 0) {
        lost(*line);
        return 0xFF;
      }
      return modemStatusOf(bits);
    }
    default:
      return 0;  // the data path is not used
  }
}

void SerialModemPorts::writePort(std::uint16_t address, std::uint8_t value) {
  Line* line = lineAt(address);
  if (!line || registerOf(address) != kModemControl) return;
  if (!ready(*line)) {
    ++missed_;
    return;
  }
  const int before = modemLinesOf(line->control);
  const int after = modemLinesOf(value);
  line->control = value;
  int on = after & ~before;
  int off = before & ~after;
  if (on != 0 && io_.lines(line->fd, ModemRequest::Set, on) != 0) {
    lost(*line);
    return;
  }
  if (off != 0 && io_.lines(line->fd, ModemRequest::Clear, off) != 0) lost(*line);
}

}  // namespace hosts
