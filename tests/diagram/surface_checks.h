// Checks on the graphics surface shared by the diagram tests: texts, changed pixels, marks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/font8x8.h"
#include "platform/machine.h"
#include "platform/pixel_surface.h"

namespace diagram_checks {

using platform::PixelSurface;

inline const PixelSurface& surface() {
  return platform::machine().surface;
}
inline int pixel(int x, int y) {
  return surface().pixel(x, y);
}

// Whether the 8 x 8 glyph of `c` sets the pixel (col, row) of its cell.
inline bool glyphBit(char c, int col, int row) {
  return (platform::kFont8x8[static_cast<unsigned char>(c)][row] & (0x80 >> col)) != 0;
}

// The text stands at (x, y): its glyph pixels in `colour`, every other pixel of its cells in
// `background` (within the screen).
inline ::testing::AssertionResult textAt(int x, int y, std::string_view text, int colour,
                                         int background = 0) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        const int px = x + static_cast<int>(i) * 8 + col;
        const int py = y + row;
        if (px < 0 || px >= PixelSurface::kWidth || py < 0 || py >= PixelSurface::kHeight) continue;
        const int want = glyphBit(text[i], col, row) ? colour : background;
        if (pixel(px, py) != want) {
          return ::testing::AssertionFailure()
                 << "text \"" << std::string(text) << "\" at (" << x << ", " << y << "): pixel ("
                 << px << ", " << py << ") is " << pixel(px, py) << ", want " << want;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The surface as it is now, to draw the expected changes on.
inline PixelSurface copyOfSurface() {
  return surface();
}

// The surface equals `expected` in rows top to bottom; names the first few differences.
inline ::testing::AssertionResult surfaceEquals(const PixelSurface& expected, int top = 0,
                                                int bottom = PixelSurface::kHeight - 1) {
  int differences = 0;
  std::string where;
  for (int y = top; y <= bottom; ++y) {
    for (int x = 0; x < PixelSurface::kWidth; ++x) {
      if (pixel(x, y) == expected.pixel(x, y)) continue;
      if (++differences <= 8) {
        where += " (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                 std::to_string(pixel(x, y)) + " not " + std::to_string(expected.pixel(x, y));
      }
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << " pixels differ:" << where;
}

// Number of pixels of `colour` in the rectangle, corners included.
inline int countColour(int colour, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x)
      n += pixel(x, y) == colour;
  }
  return n;
}

}  // namespace diagram_checks
