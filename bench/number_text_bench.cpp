// Benchmarks of the number text forms and of reading a typed number.
#include "platform/number_text.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

namespace {

// Values of the kind the system writes: channel readings, settings, a tiny and a large one.
constexpr std::array<platform::Real, 6> kValues = {2.50244379276637, 1.45,  0.5,
                                                   5.00366568914956, 1e-38, 123456.789};

void BM_RealFileForm(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::realFileForm(kValues[i++ % kValues.size()]));
  }
}
BENCHMARK(BM_RealFileForm);

void BM_RealScreenForm10Decimals(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::realScreenForm(kValues[i++ % kValues.size()], 10));
  }
}
BENCHMARK(BM_RealScreenForm10Decimals);

void BM_ReadReal(benchmark::State& state) {
  constexpr std::array<std::string_view, 4> kTexts = {"2.7", " 1.4500000000E+00", "6000", "abc"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::readReal(kTexts[i++ % kTexts.size()]));
  }
}
BENCHMARK(BM_ReadReal);

}  // namespace
