// The main loop: one turn reads the clock and a key, and at each new time key acts on RunState.
#include "core/main_loop.h"

#include "core/clock_text.h"
#include "core/key_dispatch.h"
#include "core/settings.h"
#include "diagram/trace_plot.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "ui_text/analog_readout.h"
#include "ui_text/frame_menus.h"

platform::BoundedText<255> RunState;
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
  RunState = "ON";
  takeSample();
}

void stopStep() {
  drawMenuBar();
  gotoXY(42, 25);
  writeText("Stop:");
  RunState.clear();
}

void onStep() {
  takeSample();
  const bool pastLimit = sampleNo > plotArea.width;
  if (pastLimit && !(settings.continuous == "j")) {
    RunState = "STOP";
  } else if (pastLimit) {
    sampleNo = 0;
    passNo = 0;
  }
}

void weiterStep() {
  drawStopItem();
  setTextColour(10);
  setTextBackground(13);
  RunState = "ON";
  if (settings.displayMode == "D") {
    setSolidFill(0);
    fillRect(125, 13, 190, 36);
  }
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
    if (RunState == "START") startStep();
    if (RunState == "STOP") stopStep();
    if (RunState == "ON") onStep();
    if (RunState == "WEITER") weiterStep();
  }
  if (keyCode == 45) {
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
  RunState.clear();
  lastSampleTime = ClockTime{};
  currentKey = 0;
  lastKey = 0;
}
