// Finding the changed bands of a frame: row by row, each row's first and last changed pixel.
#include "hosts/common/changed_bands.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace hosts {

int findChangedBands(const std::uint8_t* before, const std::uint8_t* after, int width, int height,
                     int joinBelow, ChangedBand* bands, int maxBands) {
  if (maxBands <= 0 || width <= 0) return 0;
  int count = 0;
  int lastChangedRow = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* a = before + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const std::uint8_t* b = after + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (std::memcmp(a, b, static_cast<std::size_t>(width)) == 0) continue;
    int left = 0;
    while (a[left] == b[left])
      ++left;
    int right = width - 1;
    while (a[right] == b[right])
      --right;
    if (count > 0 && (y - lastChangedRow < joinBelow || count == maxBands)) {
      ChangedBand& band = bands[count - 1];
      band.x0 = std::min(band.x0, left);
      band.x1 = std::max(band.x1, right + 1);
      band.y1 = y + 1;
    } else {
      bands[count++] = ChangedBand{left, y, right + 1, y + 1};
    }
    lastChangedRow = y;
  }
  return count;
}

}  // namespace hosts
