// The console, keyboard and clock operations over the machine's text screen, keys and host.
#include "platform/console.h"

#include "platform/machine.h"

using platform::ClockTime;
using platform::Real;

namespace {

// Carries out the console calls on the machine that platform::machine() returns: output goes to
// its screen, keys come from its buffer, and time and waiting from its host. The host pointer must
// be set before a call that needs keys or time. readLine builds on readKeyChar for input and
// writeChar for the echo.
platform::TextScreen& screen() {
  return platform::machine().screen;
}
platform::Host& host() {
  return *platform::machine().host;
}

}  // namespace

void clearScreen() {
  screen().clear();
}
void gotoXY(int column, int row) {
  screen().gotoXY(column, row);
}
void setTextColour(int colour) {
  screen().setForeground(colour);
}
void setTextBackground(int colour) {
  screen().setBackground(colour);
}
void writeText(std::string_view text) {
  screen().write(text.substr(0, 255));
}
void writeChar(char c) {
  screen().writeChar(c);
}
void writeInteger(std::int64_t value) {
  screen().write(platform::integerText(value).view());
}
void writeReal(Real value, int decimals) {
  screen().write(platform::realScreenForm(value, decimals).view());
}
void writeLineEnd() {
  screen().lineEnd();
}

void readLine(platform::BoundedText<255>& line) {
  line.clear();
  for (;;) {
    // Unsigned, so that CP437 codes from 128 up pass the test for printable keys instead of
    // turning negative.
    const auto key = static_cast<unsigned char>(readKeyChar());
    // Left in the buffer, the scan code would be typed as a letter: Up is 0, then 72, which is
    // 'H'.
    if (key == 0) {
      readKeyChar();  // an extended key has no place in a line
    } else if (key == 13) {
      writeLineEnd();
      return;
    } else if (key == 8 || key == 127) {
      // On an empty line Backspace leaves the screen alone, so a prompt before the input stays.
      if (!line.empty()) {
        --line.length;
        writeChar(8);
        writeChar(' ');
        writeChar(8);
      }
    } else if (key >= 32 && line.size() < line.capacity()) {
      // A key past 255 characters is neither stored nor echoed, which keeps screen and line alike.
      line.append(static_cast<char>(key));
      writeChar(static_cast<char>(key));
    }
  }
}

bool keyPressed() {
  host().pollInput();
  return !platform::machine().keys.empty();
}

char readKeyChar() {
  platform::Machine& m = platform::machine();
  if (m.keys.empty()) {
    // A frame drawn from here on shows the cursor.
    m.waitingForKey = true;
    // Input that has already arrived may fill the buffer here, and then no wait is needed. The
    // loop checks the buffer again after each wait, so waitForKey may return without a key.
    m.host->pollInput();
    while (m.keys.empty())
      m.host->waitForKey();
    m.waitingForKey = false;
  }
  return static_cast<char>(m.keys.pop());
}

ClockTime getTime() {
  return host().timeOfDay();
}
void delayMs(unsigned milliseconds) {
  host().delayMs(milliseconds);
}
void waitForKeyOrTime(const ClockTime& until) {
  if (keyPressed()) return;
  host().waitForKeyOrTime(until);
}
