// The parts of a picture that changed from one frame to the next, as bands of rows, for the
// hosts that send only those (the window, the terminal's images).
#pragma once

#include <cstdint>

namespace hosts {

// Columns x0 to x1 - 1 of rows y0 to y1 - 1.
struct ChangedBand {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  bool operator==(const ChangedBand&) const = default;
};

// The pixels that differ between `before` and `after` (row-major, `width` a row, `height`
// rows) as at most `maxBands` bands that cover every changed pixel, each as narrow as its
// changes: a changed row less than `joinBelow` rows below the band's last changed row joins
// it, and once `maxBands` are made every later row joins the last one. Returns how many.
int findChangedBands(const std::uint8_t* before, const std::uint8_t* after, int width, int height,
                     int joinBelow, ChangedBand* bands, int maxBands);

}  // namespace hosts
