// A converter on the modem lines that answers each channel with a fixed code, for traces on
// constant signals and fixed readings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/ports.h"
#include "records/settings.h"

namespace testing_support {

// Like the real converter it is pipelined: on every DTR rise it takes the RTS level as the
// next control bit, and an exchange answers for the control word completed by the exchange
// before it (the scan reads every channel twice for this reason). The answer goes out most
// significant bit first, one bit after each rise: a 1 is CTS off.
class ConstantConverter final : public platform::PortBackend {
 public:
  // Code in quarter counts (0 to 4095) answered for channel n (1 to 8).
  std::array<std::uint16_t, kChannels + 1> quarters{};

  std::uint8_t readPort(std::uint16_t address) override {
    if (address == settings.portBase + 4) return control_;
    if (address != settings.portBase + 6) return 0xFF;
    const int bit = 11 - (edges_ + 11) % 12;  // the bit that the latest rise put out
    const bool one = (answer_ >> bit) & 1u;
    return one ? 0x00 : 0x10;
  }

  void writePort(std::uint16_t address, std::uint8_t value) override {
    if (address != settings.portBase + 4) return;
    const bool rise = (value & 1u) && !(control_ & 1u);
    control_ = value;
    if (!rise) return;
    if (edges_ % 12 == 0) answer_ = codeOf(latched_);  // a new exchange begins
    // Step i sends character 13 - i of the word: the word arrives from its end.
    shifting_[11 - edges_ % 12] = (value & 2u) ? '1' : '0';
    ++edges_;
    if (edges_ % 12 == 0) latched_ = shifting_;
  }

 private:
  std::uint16_t codeOf(const std::string& word) const {
    for (int n = 1; n <= kChannels; ++n) {
      if (channelTable[n].ControlWord == word) return quarters[n];
    }
    return 0;
  }

  std::uint8_t control_ = 0;
  int edges_ = 0;
  std::string shifting_ = std::string(12, '0');
  std::string latched_;
  std::uint16_t answer_ = 0;
};

}  // namespace testing_support
