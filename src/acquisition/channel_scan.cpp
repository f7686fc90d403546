// Channel scan and scaling to volts.
#include "acquisition/channel_scan.h"

#include "acquisition/converter_exchange.h"
#include "core/settings.h"

void readChannel(std::uint8_t channel) {
  currentControlWord = channelTable[channel].ControlWord;
  converterExchange();
  converterExchange();
  channelTable[channel].value = rawValue / 1023.0 * referenceVoltage;
}

void scanChannels(ChannelStep step) {
  const std::uint8_t count = settings.channelCount;
  if (count < 1) return;
  for (std::uint8_t n = 1; n <= count; ++n) {
    readChannel(n);
    step(n);
  }
}
