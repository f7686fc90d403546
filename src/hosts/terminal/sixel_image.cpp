// The sixel encoder: a band of six rows at a time, one pass per colour of the band, runs packed.
#include "hosts/terminal/sixel_image.h"

#include <array>
#include <cstdio>

#include "platform/monitor_image.h"
#include "platform/pixel_surface.h"

namespace hosts {

namespace {

using platform::PixelSurface;

// Appends `count` times the sixel `c`, packed as "!count c" where that is shorter.
void appendRun(std::string& out, char c, int count) {
  if (count <= 0) return;
  if (count <= 3) {
    out.append(static_cast<std::size_t>(count), c);
    return;
  }
  char run[16];
  const int n = std::snprintf(run, sizeof run, "!%d%c", count, c);
  out.append(run, static_cast<std::size_t>(n));
}

}  // namespace

void appendSixelImage(std::string& out, const std::uint8_t* pixels, int scale, int y0, int y1) {
  appendSixelImage(out, {pixels, PixelSurface::kWidth, PixelSurface::kHeight}, scale, y0, y1);
}

void appendSixelImage(std::string& out, IndexedPicture picture, int scale, int y0, int y1) {
  if (scale < 1) scale = 1;
  if (picture.width > PixelSurface::kWidth) picture.width = PixelSurface::kWidth;
  const int width = picture.width * scale;
  const int height = picture.height * scale;
  if (y0 < 0) y0 = 0;
  if (y1 > height) y1 = height;
  if (y1 <= y0) return;
  char text[64];
  // P2 = 1: pixels the image leaves out keep what the terminal shows; aspect 1:1.
  int n = std::snprintf(text, sizeof text, "\033P0;1;0q\"1;1;%d;%d", width, y1 - y0);
  out.append(text, static_cast<std::size_t>(n));
  for (int c = 0; c < 16; ++c) {
    const std::uint32_t rgb = platform::kVgaPalette[static_cast<std::size_t>(c)];
    n = std::snprintf(text, sizeof text, "#%d;2;%d;%d;%d", c, sixelPercentOf((rgb >> 16) & 0xFF),
                      sixelPercentOf((rgb >> 8) & 0xFF), sixelPercentOf(rgb & 0xFF));
    out.append(text, static_cast<std::size_t>(n));
  }
  // Per colour, the six bits of each surface column in the band.
  static std::array<std::array<std::uint8_t, PixelSurface::kWidth>, 16> bits;
  for (int band = y0; band < y1; band += 6) {
    std::uint32_t present = 0;
    for (auto& b : bits)
      b.fill(0);
    const int rows = y1 - band < 6 ? y1 - band : 6;
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = picture.pixels + ((band + r) / scale) * picture.width;
      const auto bit = static_cast<std::uint8_t>(1u << r);
      for (int x = 0; x < picture.width; ++x) {
        const int c = row[x] & 15;
        bits[static_cast<std::size_t>(c)][static_cast<std::size_t>(x)] |= bit;
        present |= 1u << c;
      }
    }
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if (!(present & (1u << c))) continue;
      const auto& line = bits[static_cast<std::size_t>(c)];
      int last = picture.width - 1;  // the last column with a dot of this colour
      while (last > 0 && line[static_cast<std::size_t>(last)] == 0)
        --last;
      if (!first) out += '$';  // back to the band's start for the next colour
      first = false;
      n = std::snprintf(text, sizeof text, "#%d", c);
      out.append(text, static_cast<std::size_t>(n));
      char run = static_cast<char>(63 + line[0]);
      int count = 0;
      for (int x = 0; x <= last; ++x) {
        const char sixel = static_cast<char>(63 + line[static_cast<std::size_t>(x)]);
        if (sixel != run) {
          appendRun(out, run, count);
          run = sixel;
          count = 0;
        }
        count += scale;
      }
      appendRun(out, run, count);
    }
    if (band + 6 < y1) out += '-';
  }
  out += "\033\\";
}

}  // namespace hosts
