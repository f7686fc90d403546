// The text console, keyboard and clock operations of the system (the DOS console of the PC).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bounded_text.h"
#include "platform/clock_time.h"
#include "platform/number_text.h"

// Console: positions are (column, row) from 1 on the 80 x 25 screen.
void clearScreen();
void gotoXY(int column, int row);
void setTextColour(int colour);
void setTextBackground(int colour);
void writeText(std::string_view text);
void writeChar(char c);
void writeInteger(std::int64_t value);
void writeReal(platform::Real value, int decimals);
void writeLineEnd();
// Line editor with echo from the cursor: printable keys, Backspace, Enter. The line holds at
// most 255 characters; afterwards the cursor stands at the start of the next row.
void readLine(platform::BoundedText<255>& line);

// Keyboard.
bool keyPressed();
char readKeyChar();  // 0 for an extended key; the next call gives its scan code

// Clock.
platform::ClockTime getTime();
void delayMs(unsigned milliseconds);
// Returns when a key is waiting or the time of day has reached `until` (its next occurrence).
void waitForKeyOrTime(const platform::ClockTime& until);
