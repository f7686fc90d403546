// The run state record.
#include "records/run_state.h"

platform::BoundedText<255> RunState;

bool runStartingOrOn() {
  return RunState == kRunStart || RunState == kRunOn;
}

void resetRunState() {
  RunState.clear();
}
