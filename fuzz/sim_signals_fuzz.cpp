// Fuzz target: the --sim signals. A list it takes gives every channel a voltage at any time of
// the clock; one it refuses leaves the signals as they were and says why safely.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "hosts/common/duration.h"
#include "hosts/ports/sim_signals.h"
#include "platform/escaped_text.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A second copy of the defaults stays untouched, so a refusal can be compared with what the
  // parser was handed.
  const hosts::SignalSet defaults = hosts::defaultSignals();
  hosts::SignalSet signals = defaults;
  std::string error;
  if (!hosts::parseSimSignals(text, signals, error)) {
    require(error.starts_with("--sim: "), "a bad signal names the option");
    for (std::size_t i = 0; i < signals.size(); ++i) {
      // Exact comparison of the doubles is right here: an untouched signal holds the same copied
      // value, with no arithmetic in between that could round it.
      require(signals[i].kind == defaults[i].kind && signals[i].a == defaults[i].a &&
                  signals[i].b == defaults[i].b && signals[i].spanMs == defaults[i].spanMs,
              "a refused list changes no signal");
    }
    for (const char c : platform::escapedText(error)) {
      const auto b = static_cast<unsigned char>(c);
      require(b >= 0x20 && b != 0x7F, "an escaped error holds no control character");
    }
    return 0;
  }
  for (int channel = 1; channel <= hosts::kSimChannels; ++channel) {
    // Channels count from 1, the set from 0: channel 1 is entry 0.
    const hosts::Signal& s = signals[static_cast<std::size_t>(channel - 1)];
    require(std::isfinite(s.a) && std::isfinite(s.b), "a signal's volts are numbers");
    require(s.spanMs >= 0 && s.spanMs <= hosts::kLongestDurationMs,
            "a signal's duration lasts at most a year");
    // These two kinds need a span above 0, while the check above still allows the others a span of
    // 0.
    if (s.kind == hosts::SignalKind::Sine || s.kind == hosts::SignalKind::Battery) {
      require(s.spanMs > 0, "a period and a discharge take time");
    }
    // The start of the clock, its first millisecond, an hour, and ten times the longest duration,
    // which lies beyond the end of any accepted span.
    for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{1}, std::int64_t{3600000},
                                  hosts::kLongestDurationMs * 10}) {
      // No particular voltage is expected. The call itself is the test, since a crash or a
      // sanitizer report in the calculation stops the fuzzer.
      [[maybe_unused]] const double volts = hosts::signalVolts(s, channel, ms);
    }
  }
  return 0;
}
