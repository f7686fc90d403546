// The small case of a benchmark: with ORVENKA_BENCH_SMALL set (the ctest bench.small_cases),
// the benchmarks that type keys or read an options file run once on a small input, so that a
// change to the form, the keys or the file breaks them in CI instead of leaving them to type
// the wrong keys unseen.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench_support {

inline bool smallCase() {
  static const bool small = std::getenv("ORVENKA_BENCH_SMALL") != nullptr;
  return small;
}

// `full` for a measurement, `small` for the run in CI.
template <typename T>
T sized(T full, T small) {
  return smallCase() ? small : full;
}

// For ->Apply(): one iteration in the small case, as many as the measurement wants otherwise.
inline void onceWhenSmall(benchmark::internal::Benchmark* b) {
  if (smallCase()) b->Iterations(1);
}

}  // namespace bench_support
