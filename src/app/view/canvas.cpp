// Drawing on a canvas: lines, columns, filled rectangles and text, clipped at the edges.
#include "app/view/canvas.h"

#include <algorithm>
#include <cstdlib>

#include "platform/font8x8.h"

namespace app::view {

// Vertical lines go to column, which also keeps yAt from dividing by zero. Others are cut to the
// picture's width, then stepped in integers; set drops pixels still outside.
void Canvas::line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  if (x1 == x2) {
    column(x1, y1, y2, colour);
    return;
  }
  // Far outside on the left or right: cut to the picture first, so a line to a sample a long
  // way off costs no more than one across.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (x2 < 0 || x1 >= width) return;
  const auto yAt = [&](int x) {
    return static_cast<int>(y1 + static_cast<long long>(y2 - y1) * (x - x1) / (x2 - x1));
  };
  // Each cut ends one column outside the picture, where set draws nothing. The y is computed
  // before its x changes because yAt reads both ends as they stand.
  if (x1 < -1) {
    y1 = yAt(-1);
    x1 = -1;
  }
  if (x2 > width) {
    y2 = yAt(width);
    x2 = width;
  }
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // From (0,0) to (3,1), dx is 3, dy -1 and err 2: x steps alone to (1,0), both step to (2,1),
  // then x alone reaches (3,1).
  int err = dx + dy;
  for (;;) {
    set(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    // Both tests need err from before this step, and the first branch changes it.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void Canvas::column(int x, int y1, int y2, std::uint8_t colour) {
  if (x < 0 || x >= width) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max({y1, 0, clipTop});
  y2 = std::min({y2, height - 1, clipBottom});
  for (int y = y1; y <= y2; ++y)
    pixels[static_cast<std::size_t>(y) * width + x] = colour;
}

void Canvas::fill(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  for (int x = std::max(x1, 0); x <= std::min(x2, width - 1); ++x)
    column(x, y1, y2, colour);
}

int Canvas::text(int x, int y, std::string_view cp437, std::uint8_t colour) {
  for (const char ch : cp437) {
    // char may be signed; without the cast, codes from 0x80 up could give a wrong index.
    const auto& glyph = platform::kFont8x8[static_cast<std::uint8_t>(ch)];
    for (int row = 0; row < platform::kGlyphHeight; ++row) {
      for (int col = 0; col < platform::kGlyphWidth; ++col) {
        if (glyph[static_cast<std::size_t>(row)] & (0x80 >> col)) set(x + col, y + row, colour);
      }
    }
    x += platform::kGlyphWidth;
  }
  return x;
}

void showOnSurface(const Canvas& canvas, platform::PixelSurface& surface) {
  const int w = std::min(canvas.width, platform::PixelSurface::kWidth);
  const int h = std::min(canvas.height, platform::PixelSurface::kHeight);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t c = canvas.at(x, y);
      // Plots only pixels that differ, so an unchanged picture costs reads alone.
      if (surface.pixel(x, y) != c) surface.plotPixel(x, y, c);
    }
  }
}

}  // namespace app::view
