// The time of day as the PC clock gives it: hour, minute, second and hundredths.
#pragma once

#include <cstdint>

namespace platform {

struct ClockTime {
  std::uint16_t hour = 0;        // 0 to 23
  std::uint16_t minute = 0;      // 0 to 59
  std::uint16_t second = 0;      // 0 to 59
  std::uint16_t hundredths = 0;  // 0 to 99
  friend constexpr bool operator==(const ClockTime&, const ClockTime&) = default;
};

inline constexpr std::uint32_t kHundredthsPerDay = 24u * 60u * 60u * 100u;

constexpr std::uint32_t hundredthsOfDay(const ClockTime& t) {
  return ((t.hour * 60u + t.minute) * 60u + t.second) * 100u + t.hundredths;
}

constexpr ClockTime clockTimeOf(std::uint32_t hundredths) {
  hundredths %= kHundredthsPerDay;
  ClockTime t;
  t.hundredths = static_cast<std::uint16_t>(hundredths % 100u);
  t.second = static_cast<std::uint16_t>(hundredths / 100u % 60u);
  t.minute = static_cast<std::uint16_t>(hundredths / 6000u % 60u);
  t.hour = static_cast<std::uint16_t>(hundredths / 360000u);
  return t;
}

}  // namespace platform
