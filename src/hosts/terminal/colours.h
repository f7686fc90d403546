// The PC's 16 colours on a terminal: DOS colour numbers as curses colours and xterm indices.
#pragma once

#include <array>
#include <cstdint>

#include "platform/monitor_image.h"

namespace hosts {

// How many colours the terminal offers, best first.
enum class ColourDepth {
  Direct,      // 24-bit colour: every VGA colour exactly (SGR 38;2 and 48;2)
  Palette256,  // the VGA colours' nearest in the 256-colour cube and grey ramp
  Sixteen,     // the terminal's own 16 colours
  Eight,       // 8 colours; bright foregrounds as bold
  Mono,        // no colours: a background shows as reverse video
};

// DOS numbers blue as bit 0 and red as bit 2; curses (ANSI) the other way round.
constexpr int cursesColourOf(int dosColour) {
  return (dosColour & 0x0A) | ((dosColour & 1) << 2) | ((dosColour & 4) >> 2);
}

namespace colour_detail {

constexpr int distance(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// The colour of xterm index 16-255: the 6 x 6 x 6 cube, then 24 greys.
constexpr std::uint32_t xterm256Rgb(int index) {
  constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const auto v = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return (v << 16) | (v << 8) | v;
  }
  const int i = index - 16;
  const auto r = static_cast<std::uint32_t>(kCubeLevels[i / 36]);
  const auto g = static_cast<std::uint32_t>(kCubeLevels[(i / 6) % 6]);
  const auto b = static_cast<std::uint32_t>(kCubeLevels[i % 6]);
  return (r << 16) | (g << 8) | b;
}

}  // namespace colour_detail

// The xterm 256-colour index nearest to a 0xRRGGBB colour (cube 16-231 and greys 232-255).
constexpr int xterm256Of(std::uint32_t rgb) {
  int best = 16;
  int bestDistance = colour_detail::distance(rgb, colour_detail::xterm256Rgb(16));
  for (int index = 17; index < 256; ++index) {
    const int d = colour_detail::distance(rgb, colour_detail::xterm256Rgb(index));
    if (d < bestDistance) {
      best = index;
      bestDistance = d;
    }
  }
  return best;
}

// The xterm index of each VGA colour, worked out by the compiler: nothing is searched at start.
inline constexpr std::array<int, 16> kVgaXterm256 = [] {
  std::array<int, 16> indices{};
  for (std::size_t c = 0; c < indices.size(); ++c)
    indices[c] = xterm256Of(platform::kVgaPalette[c]);
  return indices;
}();

// The VGA colour number (0-15) nearest to a 0xRRGGBB colour.
int nearestVgaColour(std::uint32_t rgb);

}  // namespace hosts
