// The clock the port backends run on: the machine's host clock (virtual in headless runs).
#pragma once

#include <cstdint>

namespace hosts {

// Milliseconds on the machine's host clock since the host started (0 without a host).
std::int64_t hostClockMs();

}  // namespace hosts
