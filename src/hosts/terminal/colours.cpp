// Colour matching between the VGA palette and the terminal's colours.
#include "hosts/terminal/colours.h"

namespace hosts {

int nearestVgaColour(std::uint32_t rgb) {
  int best = 0;
  int bestDistance = colour_detail::distance(rgb, platform::kVgaPalette[0]);
  for (int c = 1; c < 16; ++c) {
    const int d = colour_detail::distance(rgb, platform::kVgaPalette[static_cast<std::size_t>(c)]);
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace hosts
