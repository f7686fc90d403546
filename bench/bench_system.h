// The system for benchmarks: zero start with its defaults on a headless host (virtual clock).
#pragma once

#include <sys/resource.h>

#include "core/system_reset.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "records/settings.h"

namespace bench_support {

// Zero start, then the defaults, on a headless host without a script, reading the converter
// through `ports` (none: an empty bus).
inline void startSystem(platform::PortBackend* ports = nullptr) {
  static hosts::HeadlessHost host({}, {});
  platform::machine().host = &host;
  resetSystem();
  setDefaults();
  platform::machine().ports = ports;
}

// CPU seconds, user and system, of all threads of this process (RUSAGE_SELF) or of its
// children that have ended (RUSAGE_CHILDREN).
inline double cpuSecondsOf(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes the host and the ports out again.
inline void stopSystem() {
  platform::machine().host = nullptr;
  platform::machine().ports = nullptr;
}

}  // namespace bench_support
