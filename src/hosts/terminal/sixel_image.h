// The graphics surface as a sixel image: the 16 VGA colours in registers 0-15, every pixel as it
// is, scaled by a whole factor.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/terminal/indexed_picture.h"

namespace hosts {

// The sixel register value (percent, 0-100) that stands for an 8-bit colour level.
constexpr int sixelPercentOf(int level) {
  return (level * 100 + 127) / 255;
}

// Appends to `out` one sixel image (DCS ... ST) of the rows [y0, y1) of the surface `pixels`
// (640 x 480 colour numbers) scaled by `scale`; y0 and y1 count scaled rows. Every pixel is set,
// black as well, so an image drawn over an older one replaces it. Registers 0-15 get the VGA
// colours first.
void appendSixelImage(std::string& out, const std::uint8_t* pixels, int scale, int y0, int y1);
// The same of a picture of colour numbers of any size up to 640 pixels wide (a shrunk surface).
void appendSixelImage(std::string& out, IndexedPicture picture, int scale, int y0, int y1);

}  // namespace hosts
