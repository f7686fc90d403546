// The fuzz targets' check: a property that does not hold is a finding, like a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  std::abort();
}

}  // namespace fuzz_support
