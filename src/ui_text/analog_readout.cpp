// The analog readout of one sample.
#include "ui_text/analog_readout.h"

#include "acquisition/channel_scan.h"
#include "core/settings.h"
#include "platform/console.h"

namespace {

void showChannelLine(std::uint8_t /*channel*/) {}

}  // namespace

void showAnalogSample() {
  scanChannels(showChannelLine);
  currentTime = getTime();
  sampleNo = static_cast<std::int16_t>(sampleNo + 1);
}
