// The system for benchmarks: zero start with its defaults on a headless host (virtual clock).
#pragma once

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

// Takes the host and the ports out again.
inline void stopSystem() {
  platform::machine().host = nullptr;
  platform::machine().ports = nullptr;
}

}  // namespace bench_support
