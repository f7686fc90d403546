// Test port backend: records every register access and answers CTS from a prepared list.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ports.h"

namespace testing_support {

struct PortAccess {
  std::uint16_t address = 0;
  bool write = false;
  std::uint8_t value = 0;
  bool operator==(const PortAccess&) const = default;
};

// An 8250 seen from the program: the modem control register (base + 4) reads back the last
// value written; each read of the modem status register (base + 6) takes the next CTS level
// from `cts` (off once the list is used up), with bits 5 to 7 always set and bits 0 to 3 clear
// so that only bit 4 can carry the answer.
class RecordingPorts final : public platform::PortBackend {
 public:
  std::uint8_t control = 0;
  std::deque<bool> cts;
  std::vector<PortAccess> accesses;
  // Called after every access with its number (1 = first).
  std::function<void(std::size_t)> afterAccess;
  // Called whenever RTS rises while DTR is on (the end of an exchange) with the 12 characters
  // that were clocked out, in control-word order.
  std::function<void(const std::string&)> afterExchange;

  // Queues the CTS levels that answer `raw` (0 to 1023.75): answer bit 1 = CTS off.
  void answer(double raw);

  std::uint8_t readPort(std::uint16_t address) override;
  void writePort(std::uint16_t address, std::uint8_t value) override;

 private:
  void recorded(PortAccess a);
  std::string clockedOut_;  // characters in step order
};

inline void RecordingPorts::answer(double raw) {
  const auto code = static_cast<unsigned>(std::lround(raw * 4));
  for (int bit = 11; bit >= 0; --bit)
    cts.push_back(((code >> bit) & 1u) == 0);
}

inline std::uint8_t RecordingPorts::readPort(std::uint16_t address) {
  std::uint8_t value = 0xFF;
  if ((address & 7u) == 4) {
    value = control;
  } else if ((address & 7u) == 6) {
    bool on = false;
    if (!cts.empty()) {
      on = cts.front();
      cts.pop_front();
    }
    value = on ? 0xF0 : 0xE0;
  }
  recorded({address, false, value});
  return value;
}

inline void RecordingPorts::writePort(std::uint16_t address, std::uint8_t value) {
  if ((address & 7u) == 4) {
    const std::uint8_t before = control;
    control = value;
    const bool dtrRose = !(before & 1) && (value & 1);
    const bool rtsRoseClockHigh = (before & 1) && (value & 1) && !(before & 2) && (value & 2);
    if (dtrRose) clockedOut_ += (value & 2) ? '1' : '0';
    if (rtsRoseClockHigh) {
      const std::string word(clockedOut_.rbegin(), clockedOut_.rend());
      clockedOut_.clear();
      if (afterExchange) afterExchange(word);
    }
  }
  recorded({address, true, value});
}

inline void RecordingPorts::recorded(PortAccess a) {
  accesses.push_back(a);
  if (afterAccess) afterAccess(accesses.size());
}

}  // namespace testing_support
