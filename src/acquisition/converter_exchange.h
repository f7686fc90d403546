// The bit-serial exchange with the converter on the serial port's DTR, RTS and CTS lines.
#pragma once

#include <cstdint>

#include "platform/bounded_text.h"
#include "platform/number_text.h"

extern platform::BoundedText<12> currentControlWord;  // control word of the channel being read
extern platform::Real rawValue;                       // weighted answer bits: 0 to 1023.75
extern platform::Real bitWeight;         // weight of the current step, 512 down to 0.25
extern platform::Real referenceVoltage;  // full scale, 5.0 after every exchange
extern std::uint16_t stepCounter;        // current step, 1 to 12
extern std::uint16_t settleCounter;      // counter of the pause after the exchange, 1 to 2000

// Clocks the 12 characters of currentControlWord out on RTS (last character first) while
// reading 12 answer bits from CTS into rawValue; leaves DTR and RTS on.
void converterExchange();

// The RTS levels the exchange sends for currentControlWord, step 1 in bit 11 (1 = RTS on).
std::uint16_t sentLevels();

// A scan the port backend took whole (PortBackend::takeWholeScan): the answers of its
// exchanges, in order. While some are left, converterExchange takes the next of them instead of
// clocking the lines; the arithmetic and the results are the same.
extern std::uint16_t scanAnswers[16];
extern std::uint8_t scanAnswerCount;  // answers the backend gave for this scan
extern std::uint8_t scanAnswerNext;   // the answer the next exchange takes
// Offers the scan's `exchanges` exchanges (their sentLevels, in order) to the port backend at
// portBase; true when it took them all and their answers wait in scanAnswers.
bool takeScanWhole(const std::uint16_t* sent, std::uint8_t exchanges);
// Drops what is left of a scan taken whole.
void endScanWhole();

void resetConverterExchangeState();
