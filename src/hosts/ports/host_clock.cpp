// The port backends' clock, read from the machine's host.
#include "hosts/ports/host_clock.h"

#include "platform/machine.h"

namespace hosts {

std::int64_t hostClockMs() {
  platform::Host* host = platform::machine().host;
  return host ? host->elapsedMs() : 0;
}

}  // namespace hosts
