// The texts of the graphics surface found again by their glyphs: every letter, digit and
// sign of a label drawn with the 8 x 8 font, at any pixel position and in any colour on any
// other, is found with its code and both colours; what the system draws and the terminal's
// line art shows as characters rest on this.
#include "hosts/terminal/surface_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pixel_surface.h"

namespace {

using platform::PixelSurface;

TEST(SurfaceTexts, EveryTextGlyphIsFoundWithItsCodeAndColoursAtAnyPosition) {
  // The letters and signs of the system's labels: digits, letters, the German ones, and what
  // numbers and labels need between them.
  const std::string text =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
      "\x81\x84\x8E\x94\x99\x9A\xE1:.,()/%+-";
  struct Case {
    int colour;
    int background;
    int x;
    int y;
  };
  const Case cases[] = {{15, 0, 0, 0}, {0, 15, 13, 21}, {4, 7, 3, 455}, {14, 1, 1, 100}};
  for (const Case& c : cases) {
    PixelSurface surface;
    surface.open(true);
    surface.setSolidFill(c.background);
    surface.fillRect(0, 0, PixelSurface::kWidth - 1, PixelSurface::kHeight - 1);
    surface.setDrawColour(c.colour);
    surface.drawText(c.x, c.y, text);
    hosts::SurfaceTexts texts;
    texts.scanAll(surface.pixels().data());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int x = c.x + 8 * static_cast<int>(i);
      const auto found = texts.glyphs().find(c.y * PixelSurface::kWidth + x);
      ASSERT_NE(found, texts.glyphs().end())
          << "code " << int{static_cast<unsigned char>(text[i])} << " at " << x << "," << c.y;
      EXPECT_EQ(found->second.code, static_cast<unsigned char>(text[i])) << x << "," << c.y;
      EXPECT_EQ(found->second.colour, c.colour) << x << "," << c.y;
      EXPECT_EQ(found->second.background, c.background) << x << "," << c.y;
    }
  }
}

}  // namespace
