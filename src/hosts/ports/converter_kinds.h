// The converters --converter names, once: the command line checks a value against this table,
// the port backends and the program's start take its kind from it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace hosts {

enum class ConverterKind { Sim, None, Serial, SerialDevice, Ftdi, FtdiDevice, Replay };

struct ConverterName {
  std::string_view name;  // the whole value, or its start before the device or file
  bool prefix;            // NAME is followed by a device or file, not empty
  ConverterKind kind;
};

inline constexpr std::array<ConverterName, 7> kConverterNames{{
    {"sim", false, ConverterKind::Sim},
    {"none", false, ConverterKind::None},
    {"serial", false, ConverterKind::Serial},
    {"serial:", true, ConverterKind::SerialDevice},
    {"ftdi", false, ConverterKind::Ftdi},
    {"ftdi:", true, ConverterKind::FtdiDevice},
    {"replay:", true, ConverterKind::Replay},
}};

// The kind of VALUE ("serial:/dev/ttyS1" is SerialDevice), nothing for no converter.
constexpr std::optional<ConverterKind> converterKind(std::string_view value) {
  for (const ConverterName& c : kConverterNames) {
    if (c.prefix ? value.size() > c.name.size() && value.starts_with(c.name) : value == c.name)
      return c.kind;
  }
  return std::nullopt;
}

// The device or file after a prefixed kind's name ("/dev/ttyS1" of "serial:/dev/ttyS1").
constexpr std::string_view converterArgument(std::string_view value) {
  const std::size_t colon = value.find(':');
  return colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
}

}  // namespace hosts
