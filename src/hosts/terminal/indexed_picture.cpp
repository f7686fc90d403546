// The shrink of the surface by the leading colour of each block of pixels.
#include "hosts/terminal/indexed_picture.h"

#include <array>

#include "platform/pixel_surface.h"

namespace hosts {

namespace {

// The colour a block of pixels shows shrunk: a trace's or a warn line's before everything else
// (highest rank, then most pixels); among the ground, the axes and the texts alone, the colour
// with the fewest pixels, which is the thin one: a white line on black and a black letter on the
// menu bar's white both stay (on a tie the lit one).
int leadingOf(const std::array<int, 16>& counts) {
  int best = -1;
  for (int c = 0; c < 16; ++c) {
    const int n = counts[static_cast<std::size_t>(c)];
    if (n == 0) continue;
    if (best < 0) {
      best = c;
      continue;
    }
    const int b = counts[static_cast<std::size_t>(best)];
    if (rankOf(c) >= 2 || rankOf(best) >= 2) {
      if (rankOf(c) > rankOf(best) || (rankOf(c) == rankOf(best) && n > b)) best = c;
    } else if (n < b || (n == b && rankOf(c) > rankOf(best))) {
      best = c;
    }
  }
  return best < 0 ? 0 : best;
}

}  // namespace

void shrinkPicture(const std::uint8_t* pixels, int width, int height,
                   std::vector<std::uint8_t>& out) {
  using platform::PixelSurface;
  if (width > PixelSurface::kWidth) width = PixelSurface::kWidth;
  if (height > PixelSurface::kHeight) height = PixelSurface::kHeight;
  if (width < 1 || height < 1) {
    out.clear();
    return;
  }
  out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int ty = 0; ty < height; ++ty) {
    const int y0 = ty * PixelSurface::kHeight / height;
    const int y1 = (ty + 1) * PixelSurface::kHeight / height;
    for (int tx = 0; tx < width; ++tx) {
      const int x0 = tx * PixelSurface::kWidth / width;
      const int x1 = (tx + 1) * PixelSurface::kWidth / width;
      std::array<int, 16> counts{};
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = pixels + y * PixelSurface::kWidth;
        for (int x = x0; x < x1; ++x)
          ++counts[row[x] & 15];
      }
      out[static_cast<std::size_t>(ty * width + tx)] = static_cast<std::uint8_t>(leadingOf(counts));
    }
  }
}

}  // namespace hosts
