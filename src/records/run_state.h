// The run state: which sampling step the next new time key takes, as the records keep it.
#pragma once

#include <string_view>

#include "platform/bounded_text.h"

// Run state: empty (idle), "START", "ON", "STOP" or "WEITER".
extern platform::BoundedText<255> RunState;

// The values RunState takes besides empty; the record keeps them as these texts.
inline constexpr std::string_view kRunStart = "START";    // a new run begins at the next step
inline constexpr std::string_view kRunOn = "ON";          // a run takes a sample every step
inline constexpr std::string_view kRunStop = "STOP";      // the run ends at the next step
inline constexpr std::string_view kRunWeiter = "WEITER";  // a stopped run goes on

// Whether a run is starting or on: the menu bar then shows Stop instead of Start.
bool runStartingOrOn();

// Zero start of the run state (empty).
void resetRunState();
