// Channel scan and scaling to volts.
#include "acquisition/channel_scan.h"

#include "acquisition/converter_exchange.h"
#include "records/settings.h"

void readChannel(std::uint8_t channel) {
  currentControlWord = channelTable[channel].ControlWord;
  converterExchange();
  // The converter answers with the conversion of the channel selected by the exchange
  // before, so only the second answer belongs to this channel.
  converterExchange();
  channelTable[channel].value = rawValue / 1023.0 * referenceVoltage;
}

void scanChannels(ChannelStep step) {
  std::uint8_t count = settings.channelCount;
  if (count < 1) return;
  // The table holds 8 channels; a larger count (never stored by the options form) reads those.
  if (count > kChannels) count = kChannels;
  // The scan's control words are known before it starts: a backend that batches line changes
  // may put the whole scan on the wire at once (each channel's word twice, as readChannel
  // sends it); the reads below then take its answers in the same order.
  std::uint16_t sent[2 * kChannels];
  for (std::uint8_t n = 1; n <= count; ++n) {
    currentControlWord = channelTable[n].ControlWord;
    sent[2 * n - 2] = sentLevels();
    sent[2 * n - 1] = sent[2 * n - 2];
  }
  takeScanWhole(sent, static_cast<std::uint8_t>(2 * count));
  for (std::uint8_t n = 1; n <= count; ++n) {
    readChannel(n);
    step(n);
  }
  endScanWhole();
}
