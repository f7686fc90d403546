// A picture of VGA colour numbers (0-15) a byte each, row by row: the surface itself, or the
// surface shrunk to fit a terminal's window; and the shrink that keeps every lit line.
#pragma once

#include <cstdint>
#include <vector>

namespace hosts {

struct IndexedPicture {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// How a colour of the diagram ranks when pixels share a place (a cell, a shrunk pixel): black is
// the ground, grey and white the axes and texts, red (4) the warn lines, every other colour a
// trace or a legend entry; a higher rank wins, so a trace is never hidden by a warn line, nor
// either by an axis.
inline constexpr int kWarnColour = 4;
inline constexpr int kTraceRank = 3;
constexpr int rankOf(int colour) {
  if (colour == 0) return 0;
  if (colour == 7 || colour == 8 || colour == 15) return 1;
  if (colour == kWarnColour) return 2;
  return kTraceRank;
}

// The 640 x 480 surface `pixels` shrunk to `width` x `height` (each at most the surface's) into
// `out`: every target pixel takes the leading colour of the source pixels it covers: a trace's
// or a warn line's (highest rank, then most pixels), else the thinnest of the ground, the axes
// and the texts (the colour with fewest pixels). So every one-pixel line and trace stays, where
// plain sampling would drop them, and so do the black letters on the menu bar's white.
void shrinkPicture(const std::uint8_t* pixels, int width, int height,
                   std::vector<std::uint8_t>& out);

}  // namespace hosts
