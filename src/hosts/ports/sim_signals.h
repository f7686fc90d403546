// The simulated converter's input signals: their kinds, the --sim parser and the defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hosts {

enum class SignalKind { Constant, Sine, Ramp, Noise, Battery };

// One channel's input voltage as a function of the host clock.
struct Signal {
  SignalKind kind = SignalKind::Constant;
  double a = 0;             // const: volts; sine: mean; ramp: from; noise: mean
  double b = 0;             // sine: amplitude; ramp: to; noise: standard deviation (volts)
  std::int64_t spanMs = 0;  // sine: period; ramp: duration; battery: time to the knee's end
};

inline constexpr int kSimChannels = 8;
// Indexed by channel number - 1.
using SignalSet = std::array<Signal, kSimChannels>;

// Channel 1 a discharging cell, 2 to 8 a mix of slow and fast signals, all between 0 and 2 V
// (the diagram's default Y range), so that every trace shows and moves.
SignalSet defaultSignals();

// Applies "CH=SIGNAL[,CH=SIGNAL...]" to `signals` (channels not named keep theirs). Returns
// false with `error` naming the bad part; `signals` is then unchanged.
bool parseSimSignals(std::string_view text, SignalSet& signals, std::string& error);

// The voltage of `signal` on `channel` (1 to 8; it seeds the noise) at `ms` on the host clock.
double signalVolts(const Signal& signal, int channel, std::int64_t ms);

}  // namespace hosts
