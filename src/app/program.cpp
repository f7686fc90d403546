// The program's exit path around the main loop.
#include "app/program.h"

#include "app/report_error.h"
#include "core/main_loop.h"
#include "platform/halt.h"
#include "platform/machine.h"

namespace app {

int runProgram(platform::Host& host) {
  platform::machine().host = &host;
  try {
    runMainLoop();
  } catch (const platform::ProgramHalt& halt) {
    host.shutdown();
    if (!halt.text().empty()) writeMessageLine(halt.text());
    return halt.code;
  } catch (...) {
    // Any other end (std::bad_alloc, a host's own failure) leaves no terminal raw either.
    host.shutdown();
    throw;
  }
}

}  // namespace app
