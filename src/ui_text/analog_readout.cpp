// The analog readout of one sample: object, start time, one line per channel, time, numbers.
#include "ui_text/analog_readout.h"

#include "acquisition/channel_scan.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "records/clock_text.h"
#include "records/settings.h"

using platform::BoundedText;
using platform::ClockTime;
using platform::operator""_cp;

namespace {

// hour ":" minute ":" second "," hundredths, each without leading zeros: 9:5:7,3.
void writeClockTime(const ClockTime& t) {
  BoundedText<20> text;
  appendClockText(text, t);
  writeText(text);
}

// Runs right after channel n has been read, so each line shows as soon as its value is there.
void showChannelLine(std::uint8_t channel) {
  gotoXY(5, channel + 7);
  writeText("Kanal");
  writeInteger(channel);
  writeText(": ");
  // The screen form shows at most 11 decimals.
  writeReal(channelTable[channel].value, settings.decimals);
  writeChar(' ');
  writeText(settings.channelUnit);
  writeLineEnd();
}

}  // namespace

// Nothing is cleared first: each field's one trailing blank is all that covers the end of a
// longer text written there before.
void showAnalogSample() {
  gotoXY(35, 5);
  writeText("Meßobjekt: "_cp);
  writeText(settings.objectName);

  gotoXY(19, 25);
  writeText(" Start: ");
  writeClockTime(startTime);
  writeChar(' ');

  scanChannels(showChannelLine);

  currentTime = getTime();
  gotoXY(61, 25);
  writeText(" Nr:");
  writeInteger(sampleNo);
  writeChar(' ');

  gotoXY(41, 25);
  writeText(" Zeit:");
  writeClockTime(currentTime);
  writeChar(' ');

  if (settings.continuous == "j") {
    gotoXY(71, 25);
    writeText(" Dg:");
    writeInteger(passNo);
    writeChar(' ');
  }

  sampleNo = static_cast<std::int16_t>(sampleNo + 1);
}
