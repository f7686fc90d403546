// What the monitor shows, as colour indices: the surface while graphics is open, else the text
// screen drawn with the 8 x 8 font, each glyph row doubled (8 x 16 cells, 640 x 400).
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

struct MonitorImage {
  static constexpr int kMaxWidth = 640;
  static constexpr int kMaxHeight = 480;
  int width = 0;
  int height = 0;
  std::array<std::uint8_t, kMaxWidth * kMaxHeight> indices{};  // row-major, width per row
  std::uint8_t at(int x, int y) const { return indices[y * width + x]; }
};

// The standard 16 VGA colours, 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

void renderTextScreen(const TextScreen& screen, MonitorImage& image);
void renderMonitor(const Machine& machine, MonitorImage& image);

}  // namespace platform
