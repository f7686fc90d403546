// A picture of any size in the 16 VGA colours, drawn like the graphics surface (8 x 8 font).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pixel_surface.h"

namespace app::view {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major colour indices
  // Rows outside [clipTop, clipBottom] are left as they are (the plot's rows while the traces
  // are drawn on a zoomed Y axis).
  int clipTop = 0;
  int clipBottom = 1 << 30;

  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
  void clear(std::uint8_t colour = 0) { std::fill(pixels.begin(), pixels.end(), colour); }
  void set(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < width && y >= 0 && y < height && y >= clipTop && y <= clipBottom)
      pixels[static_cast<std::size_t>(y) * width + x] = colour;
  }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Both ends included, clipped at the edges.
  void line(int x1, int y1, int x2, int y2, std::uint8_t colour);
  // A column from y1 to y2 (either order), clipped.
  void column(int x, int y1, int y2, std::uint8_t colour);
  void fill(int x1, int y1, int x2, int y2, std::uint8_t colour);
  // CP437 text with the 8 x 8 font, glyph pixels only; returns the x after it.
  int text(int x, int y, std::string_view cp437, std::uint8_t colour);
};

// Puts a 640 x 480 canvas on the machine's surface (opened before).
void showOnSurface(const Canvas& canvas, platform::PixelSurface& surface);

}  // namespace app::view
