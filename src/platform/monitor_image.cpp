// Rendering the monitor's picture from the video memory.
#include "platform/monitor_image.h"

#include "platform/font8x8.h"

namespace platform {

void renderTextScreen(const TextScreen& screen, MonitorImage& image) {
  // Only width × height indices are written; those beyond keep what an earlier picture left there.
  image.width = TextScreen::kColumns * kGlyphWidth;
  image.height = TextScreen::kRows * kGlyphHeight * 2;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const TextCell& cell = screen.cell(column, row);
      const auto& glyph = kFont8x8[cell.code];
      for (int gy = 0; gy < kGlyphHeight * 2; ++gy) {
        // Halving gy shows each glyph row twice: gy 0 and 1 read row 0, gy 14 and 15 read row 7.
        const std::uint8_t bits = glyph[gy / 2];
        const int y = (row - 1) * kGlyphHeight * 2 + gy;
        // Rows and columns count from 1, so the cell at row 2, column 2 starts at index 16 × 640 +
        // 8 = 10248.
        std::uint8_t* line = image.indices.data() + y * image.width + (column - 1) * kGlyphWidth;
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          line[gx] = (bits & (0x80 >> gx)) ? cell.foreground : cell.background;
        }
      }
    }
  }
}

void renderMonitor(const Machine& machine, MonitorImage& image) {
  if (!monitorShowsSurface(machine)) {
    renderTextScreen(machine.screen, image);
    return;
  }
  image.width = PixelSurface::kWidth;
  image.height = PixelSurface::kHeight;
  // Copies the pixels, so later drawing on the surface does not change the image.
  image.indices = machine.surface.pixels();
}

}  // namespace platform
