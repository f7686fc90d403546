// The main loop: one turn reads the clock and a key, and at each new time key acts on RunState.
#include "core/main_loop.h"

#include "core/key_dispatch.h"
#include "diagram/trace_plot.h"
#include "platform/console.h"
#include "platform/dos_keys.h"
#include "platform/graphics.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/clock_text.h"
#include "records/settings.h"
#include "ui_text/analog_readout.h"
#include "ui_text/frame_menus.h"
#include "ui_text/graphics_menus.h"

using platform::ClockTime;

platform::ClockTime lastSampleTime;
TimeKey currentKey = 0;
TimeKey lastKey = 0;

namespace {

// The next instant after `t` at which the time key can change.
ClockTime nextKeyChange(const ClockTime& t) {
  std::uint32_t step = 100;  // an unknown unit never changes the key; look again each second
  if (settings.xUnit == "s") {
    step = 1;
  } else if (settings.xUnit == "h") {
    step = 6000;
  }
  const std::uint32_t now = platform::hundredthsOfDay(t);
  return platform::clockTimeOf((now / step + 1) * step);
}

void startStep() {
  if (settings.displayMode == "A") drawFrame();
  sampleNo = 0;
  passNo = static_cast<std::int16_t>(passNo + 1);
  drawMenuBar();
  currentTime = getTime();
  startTime = currentTime;
  startText = "Start: ";
  appendClockText(startText, startTime);
  RunState = kRunOn;
  takeSample();
}

void stopStep() {
  drawMenuBar();
  gotoXY(42, 25);
  writeText("Stop:");
  RunState.clear();
  platform::reportRunEnded();
}

void onStep() {
  takeSample();
  const bool pastLimit = sampleNo > plotArea.width;
  if (pastLimit && !(settings.continuous == "j")) {
    RunState = kRunStop;
  } else if (pastLimit) {
    sampleNo = 0;
    passNo = 0;
  }
}

void weiterStep() {
  drawStopItem();
  setFrameColours();
  RunState = kRunOn;
  if (settings.displayMode == "D") clearGraphicsStartMenu();
  takeSample();
}

}  // namespace

void formTimeKey(const ClockTime& t, TimeKey& key) {
  if (settings.xUnit == "s") {
    key = t.minute * 10000u + t.second * 100u + t.hundredths;
  } else if (settings.xUnit == "m") {
    key = t.hour * 10000u + t.minute * 100u + t.second;
  } else if (settings.xUnit == "h") {
    key = t.hour * 10000u + t.minute * 100u;
  }
}

void takeSample() {
  if (settings.displayMode == "A") {
    showAnalogSample();
  } else if (settings.displayMode == "D") {
    plotSample();
  }
  platform::reportSample();
}

void startMainLoop() {
  clearScreen();
  setDefaults();
  platform::reportDefaultsSet();
  drawMenuBar();
  drawFrame();
}

void turnMainLoop() {
  currentTime = getTime();
  const bool keyRead = keyPressed();
  if (keyRead) {
    readKey();
    dispatchKey();
  }
  formTimeKey(lastSampleTime, lastKey);
  formTimeKey(currentTime, currentKey);
  // The key carries no date (and in unit "s" no hour), so it falls back at midnight (at the
  // full hour) and when the clock is set back: any change of the key is a new step, or a run
  // would stall until the key grew past its old value again.
  const bool samplingStep = currentKey != lastKey;
  if (samplingStep) {
    lastSampleTime = getTime();
    if (RunState == kRunStart) startStep();
    if (RunState == kRunStop) stopStep();
    if (RunState == kRunOn) onStep();
    if (RunState == kRunWeiter) weiterStep();
  }
  // The code alone counts, extended or not: '-' ends the program here as Alt-X does, whose scan
  // code it shares (Alt-X itself has ended it in the dispatch already).
  if (keyCode == platform::scan::kAltXOrMinus) {
    setTextColour(7);
    setTextBackground(0);
    writeChar(13);
    haltProgram(0);
  }
  // A turn that read a key turns again at once: its command (the options form) may have taken
  // any time, so the clock read at the top of the turn says nothing about the next instant.
  if (!samplingStep && !keyRead) waitForKeyOrTime(nextKeyChange(currentTime));
}

void runMainLoop() {
  startMainLoop();
  for (;;)
    turnMainLoop();
}

void resetMainLoopState() {
  lastSampleTime = ClockTime{};
  currentKey = 0;
  lastKey = 0;
}
