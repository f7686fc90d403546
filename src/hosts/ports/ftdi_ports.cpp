// The FTDI backend: encodes a scan, moves it in chunks over the link, decodes the answers.
#include "hosts/ports/ftdi_ports.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "hosts/ports/host_clock.h"
#include "platform/uart8250.h"

namespace hosts {

using namespace platform::uart8250;

namespace {

bool hexId(std::string_view text, std::uint16_t& id) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc{} || end != text.data() + text.size() || text.size() > 4 || value == 0)
    return false;
  id = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

bool parseFtdiSelector(std::string_view text, FtdiSelector& selector, std::string& error) {
  selector = FtdiSelector{};
  if (text.empty()) return true;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    selector.serial = std::string(text);
    return true;
  }
  const std::string_view vendor = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  const std::size_t second = rest.find(':');
  const std::string_view product = rest.substr(0, second);
  if (!hexId(vendor, selector.vendor) || !hexId(product, selector.product)) {
    error = "VID:PID in Hexadezimalziffern erwartet (wie 0403:6001)";
    return false;
  }
  if (second != std::string_view::npos) {
    const std::string_view index = rest.substr(second + 1);
    const auto [end, ec] =
        std::from_chars(index.data(), index.data() + index.size(), selector.index);
    if (index.empty() || ec != std::errc{} || end != index.data() + index.size() ||
        selector.index > 127) {
      error = "INDEX von 0 bis 127 erwartet";
      return false;
    }
  }
  return true;
}

FtdiPorts::FtdiPorts(FtdiLink& link, std::uint32_t settleMicros,
                     std::function<std::int64_t()> clockMs, std::string name)
    : link_(link),
      settle_(ftdi::settleBytes(settleMicros)),
      clockMs_(std::move(clockMs)),
      name_(std::move(name)) {
  if (!clockMs_) clockMs_ = hostClockMs;
  // The longest scan's bytes, whole chunks of them: nothing is allocated while it runs.
  const std::size_t longest = platform::kMostScanExchanges * ftdi::exchangeBytes(settle_);
  out_.resize(ftdi::paddedToChunks(longest));
  samples_.resize(out_.size());
}

bool FtdiPorts::ready() {
  if (!lost_) return true;
  const std::int64_t now = clockMs_();
  if (now < nextTryMs_) return false;
  nextTryMs_ = now + 1000;
  std::string error;
  if (!link_.reopen(error)) return false;
  lost_ = false;
  return true;
}

int FtdiPorts::openDeviceAt(std::uint16_t) {
  if (!lost_) return 0;
  std::string error;
  if (!link_.reopen(error)) return EIO;
  lost_ = false;
  return 0;
}

bool FtdiPorts::send(std::size_t count) {
  if (!ready()) {
    ++missed_;
    return false;
  }
  for (std::size_t at = 0; at < count; at += ftdi::kChunkBytes) {
    const std::size_t chunk = std::min(ftdi::kChunkBytes, count - at);
    std::string error;
    if (!link_.transfer(std::span(out_).subspan(at, chunk), std::span(samples_).subspan(at, chunk),
                        error)) {
      if (failure_.empty()) failure_ = error;
      ++missed_;
      lost_ = true;
      nextTryMs_ = clockMs_() + 1000;
      return false;
    }
  }
  return true;
}

std::uint8_t FtdiPorts::readPort(std::uint16_t address) {
  switch (registerOf(address)) {
    case kModemControl:
      return control_;
    case kModemStatus: {
      // One byte of the pins as they stand; its sample is the pins' state.
      out_[0] = ftdi::pinsOf((control_ & kDtr) != 0, (control_ & kRts) != 0);
      if (!send(1)) return 0xFF;
      const std::uint8_t pins = samples_[0];
      std::uint8_t status = 0;
      if ((pins & ftdi::kCts) == 0) status |= kCts;
      if ((pins & ftdi::kDsr) == 0) status |= kDsr;
      if ((pins & ftdi::kRi) == 0) status |= kRi;
      if ((pins & ftdi::kDcd) == 0) status |= kDcd;
      return status;
    }
    default:
      return 0;  // the data path is not used
  }
}

void FtdiPorts::writePort(std::uint16_t address, std::uint8_t value) {
  if (registerOf(address) != kModemControl) return;
  const bool changes = ((value ^ control_) & (kDtr | kRts)) != 0;
  control_ = value;
  if (!changes) return;
  out_[0] = ftdi::pinsOf((value & kDtr) != 0, (value & kRts) != 0);
  send(1);
}

bool FtdiPorts::takeWholeScan(std::uint16_t, const std::uint16_t* sent, std::size_t exchanges,
                              std::uint16_t* answers) {
  if (exchanges > platform::kMostScanExchanges) return false;
  const std::span<std::uint16_t> answered(answers, exchanges);
  const std::size_t count = ftdi::encodeScan(std::span(sent, exchanges), settle_, std::span(out_));
  // The lines rest after the scan; the rest bytes that fill its last chunk change nothing.
  const std::size_t padded = ftdi::paddedToChunks(count);
  std::fill(out_.begin() + static_cast<std::ptrdiff_t>(count),
            out_.begin() + static_cast<std::ptrdiff_t>(padded), ftdi::kRestPins);
  control_ = static_cast<std::uint8_t>(control_ | kDtr | kRts);
  if (count == 0 || !send(padded) ||
      !ftdi::decodeScan(std::span(samples_).first(count), exchanges, settle_, answered)) {
    // An empty bus: CTS reads on, every answer bit 0.
    std::fill(answered.begin(), answered.end(), std::uint16_t{0});
  }
  return true;
}

}  // namespace hosts
