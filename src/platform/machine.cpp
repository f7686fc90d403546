// The machine instance and its zero start.
#include "platform/machine.h"

namespace platform {

// Made on the first call, so code running during static initialisation can use it too.
Machine& machine() {
  static Machine instance;
  return instance;
}

// The observers stay installed as well.
void resetMachine() {
  Machine& m = machine();
  m.screen.reset();
  m.surface.reset();
  m.keys.reset();
  m.textOnTop = false;
  m.waitingForKey = false;
}

}  // namespace platform

std::uint8_t readPortByte(std::uint16_t address) {
  platform::PortBackend* ports = platform::machine().ports;
  // Without a backend each read gives 0xFF, and writePortByte drops its value.
  return ports ? ports->readPort(address) : 0xFF;
}

void writePortByte(std::uint16_t address, std::uint8_t value) {
  platform::PortBackend* ports = platform::machine().ports;
  if (ports) ports->writePort(address, value);
}

bool takeWholeExchangeAt(std::uint16_t base, std::uint16_t sent, std::uint16_t& answer) {
  platform::PortBackend* ports = platform::machine().ports;
  // Without a backend this returns false and leaves `answer` as it was.
  return ports && ports->takeWholeExchange(base, sent, answer);
}

bool takeWholeScanAt(std::uint16_t base, const std::uint16_t* sent, std::size_t exchanges,
                     std::uint16_t* answers) {
  if (exchanges > platform::kMostScanExchanges) return false;
  platform::PortBackend* ports = platform::machine().ports;
  return ports && ports->takeWholeScan(base, sent, exchanges, answers);
}
