// The main polling loop: pacing of sampling steps by the X-axis unit and the run states.
#pragma once

#include <cstdint>

#include "platform/clock_time.h"
#include "records/run_state.h"

// A clock reading cut to the precision of the X-axis unit, as a plain decimal number.
using TimeKey = std::uint32_t;

extern platform::ClockTime lastSampleTime;  // clock reading of the latest sampling step
extern TimeKey currentKey;                  // key of currentTime
extern TimeKey lastKey;                     // key of lastSampleTime

// The program's body: start sequence, then turns until the program ends (never returns).
[[noreturn]] void runMainLoop();
// The start sequence: clear, defaults, menu bar, frame.
void startMainLoop();
// One turn of the loop; ends the program when the turn's end test says so. When the turn was
// no sampling step and no key waits, it waits for a key or the next instant at which the
// time key can change.
void turnMainLoop();

// Forms the key of `t` by `xUnit`; with an unknown unit `key` keeps its previous value.
void formTimeKey(const platform::ClockTime& t, TimeKey& key);

// One sample in the current display.
void takeSample();

// Zero start of the loop's records.
void resetMainLoopState();
