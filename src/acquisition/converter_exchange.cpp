// The converter exchange: twelve clocked steps on the modem control and status registers.
#include "acquisition/converter_exchange.h"

platform::BoundedText<12> currentControlWord;
platform::Real rawValue = 0;
platform::Real bitWeight = 0;
platform::Real referenceVoltage = 0;

void converterExchange() {
  bitWeight = 512.0;
  rawValue = 0;
  referenceVoltage = 5.0;
}

void resetConverterExchangeState() {
  currentControlWord.clear();
  rawValue = 0;
  bitWeight = 0;
  referenceVoltage = 0;
}
