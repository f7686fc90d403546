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

void resetConverterExchangeState();
