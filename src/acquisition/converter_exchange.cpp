// The converter exchange: twelve clocked steps on the modem control and status registers.
#include "acquisition/converter_exchange.h"

#include "platform/ports.h"
#include "platform/uart8250.h"
#include "records/settings.h"

platform::BoundedText<12> currentControlWord;
platform::Real rawValue = 0;
platform::Real bitWeight = 0;
platform::Real referenceVoltage = 0;
std::uint16_t stepCounter = 0;
std::uint16_t settleCounter = 0;
std::uint16_t scanAnswers[16] = {};
std::uint8_t scanAnswerCount = 0;
std::uint8_t scanAnswerNext = 0;

namespace {

// The 8250's modem control register (DTR, RTS; its other bits are carried through every
// read-modify-write unchanged) and modem status register (CTS): platform/uart8250.h.
using platform::uart8250::kCts;
using platform::uart8250::kDtr;
using platform::uart8250::kModemControl;
using platform::uart8250::kModemStatus;
using platform::uart8250::kRts;

// The register address on the port the settings name now (portBase is read for every access).
std::uint16_t registerAddress(std::uint16_t offset) {
  return static_cast<std::uint16_t>(settings.portBase + offset);
}

void setControlLine(std::uint8_t line) {
  const std::uint8_t control = readPortByte(registerAddress(kModemControl));
  writePortByte(registerAddress(kModemControl), static_cast<std::uint8_t>(control | line));
}

void clearControlLine(std::uint8_t line) {
  const std::uint8_t control = readPortByte(registerAddress(kModemControl));
  writePortByte(registerAddress(kModemControl), static_cast<std::uint8_t>(control & ~line));
}

// The RTS level of step i: on unless character 13 - i of the word is a "0". Step i sends
// character 13 - i: the word goes out last character first. Only a "0" sends a 0; any other
// character, or none at that position, sends a 1.
bool sendsOne(std::uint16_t step) {
  const std::size_t position = static_cast<std::size_t>(13 - step);
  return !(position <= currentControlWord.size() && currentControlWord[position - 1] == '0');
}

// The steps of an exchange that the port backend took whole: the same arithmetic over the
// answer bits it gave, step 1's in bit 11.
void sumAnswer(std::uint16_t answer) {
  for (stepCounter = 1; stepCounter <= 12; ++stepCounter) {
    const platform::Real answerBit = ((answer >> (12 - stepCounter)) & 1u) != 0 ? 1.0 : 0.0;
    rawValue = rawValue + answerBit * bitWeight;
    bitWeight = bitWeight / 2.0;
  }
}

}  // namespace

std::uint16_t sentLevels() {
  std::uint16_t sent = 0;
  for (std::uint16_t step = 1; step <= 12; ++step)
    sent = static_cast<std::uint16_t>((sent << 1) | (sendsOne(step) ? 1u : 0u));
  return sent;
}

bool takeScanWhole(const std::uint16_t* sent, std::uint8_t exchanges) {
  scanAnswerCount = 0;
  scanAnswerNext = 0;
  if (exchanges == 0 || exchanges > 16) return false;
  if (!takeWholeScanAt(settings.portBase, sent, exchanges, scanAnswers)) return false;
  scanAnswerCount = exchanges;
  return true;
}

void endScanWhole() {
  scanAnswerCount = 0;
  scanAnswerNext = 0;
}

void converterExchange() {
  bitWeight = 512.0;
  rawValue = 0;
  referenceVoltage = 5.0;
  // An exchange of a scan the backend took whole: its answer is on hand, its steps and its
  // settle pause are already on the wire.
  if (scanAnswerNext < scanAnswerCount) {
    sumAnswer(scanAnswers[scanAnswerNext]);
    scanAnswerNext = static_cast<std::uint8_t>(scanAnswerNext + 1);
    settleCounter = 2000;
    return;
  }
  // A modelled converter (simulated, replayed) takes the whole exchange at once: its lines end
  // as the steps below leave them, and it needs no time to settle, so the pause's count is at
  // its end at once.
  const std::uint16_t sent = sentLevels();
  std::uint16_t answer = 0;
  if (takeWholeExchangeAt(settings.portBase, sent, answer)) {
    sumAnswer(answer);
    settleCounter = 2000;
    return;
  }
  for (stepCounter = 1; stepCounter <= 12; ++stepCounter) {
    clearControlLine(kDtr);  // clock low
    if (sendsOne(stepCounter)) {
      setControlLine(kRts);
    } else {
      clearControlLine(kRts);
    }
    setControlLine(kDtr);  // clock high: the converter takes the bit and shows its answer bit
    const bool ctsOn = (readPortByte(registerAddress(kModemStatus)) & kCts) != 0;
    const platform::Real answerBit = ctsOn ? 0.0 : 1.0;
    rawValue = rawValue + answerBit * bitWeight;
    bitWeight = bitWeight / 2.0;
  }
  // RTS off and at once on again with the clock high ends the exchange.
  clearControlLine(kRts);
  setControlLine(kRts);
  // The settle pause: a bare count from 1 to 2000. The empty asm statement tells the compiler
  // the counter may have changed, so it keeps every increment; the count runs in a register
  // (about a nanosecond a step) instead of through memory.
  std::uint16_t count = 1;
  while (count < 2000) {
    count = static_cast<std::uint16_t>(count + 1);
    asm volatile("" : "+r"(count));
  }
  settleCounter = count;
}

void resetConverterExchangeState() {
  currentControlWord.clear();
  rawValue = 0;
  bitWeight = 0;
  referenceVoltage = 0;
  stepCounter = 0;
  settleCounter = 0;
  for (std::uint16_t& answer : scanAnswers)
    answer = 0;
  scanAnswerCount = 0;
  scanAnswerNext = 0;
}
