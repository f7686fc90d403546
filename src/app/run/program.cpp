// The program's exit path around the main loop.
#include "app/run/program.h"

#include "app/common/report_error.h"
#include "app/recording/line_log.h"
#include "core/main_loop.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/run_state.h"

namespace app {

int runProgram(platform::Host& host) {
  platform::machine().host = &host;
  try {
    runMainLoop();
  } catch (const platform::ProgramHalt& ended) {
    // What the recording and the alarm list were handed is written before the end is told;
    // a write that failed in the background ends the program as it would have at once.
    const platform::ProgramHalt halt = finishLineLogs(ended);
    host.shutdown();
    if (!halt.text().empty()) reportError(halt.text());
    return halt.code;
  } catch (...) {
    // Any other end (std::bad_alloc, a host's own failure) leaves no terminal raw either.
    host.shutdown();
    throw;
  }
}

bool idleWithoutKey() {
  return RunState.empty();
}

}  // namespace app
