// Colour matching between the VGA palette and the terminal's colours.
#include "hosts/terminal/colours.h"

#include "platform/monitor_image.h"

namespace hosts {

namespace {

int distance(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// The six levels of each axis of xterm's colour cube.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

std::uint32_t xterm256Rgb(int index) {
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

}  // namespace

int xterm256Of(std::uint32_t rgb) {
  int best = 16;
  int bestDistance = distance(rgb, xterm256Rgb(16));
  for (int index = 17; index < 256; ++index) {
    const int d = distance(rgb, xterm256Rgb(index));
    if (d < bestDistance) {
      best = index;
      bestDistance = d;
    }
  }
  return best;
}

int nearestVgaColour(std::uint32_t rgb) {
  int best = 0;
  int bestDistance = distance(rgb, platform::kVgaPalette[0]);
  for (int c = 1; c < 16; ++c) {
    const int d = distance(rgb, platform::kVgaPalette[static_cast<std::size_t>(c)]);
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace hosts
