// Where the monitor's picture goes in the window, and which parts of it changed between frames.
#pragma once

#include <cstdint>

namespace hosts {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureRect&) const = default;
};

// The picture of `width` x `height` in a window of `outWidth` x `outHeight` pixels: at the
// largest whole scale that fits, in the middle; in a window smaller than the picture (the
// diagram in a window of the 640 x 400 minimum, or a window manager that ignores the
// minimum), shrunk to fit with its proportions kept.
PictureRect placePicture(int outWidth, int outHeight, int width, int height);

// The parts of a picture of `width` x `height` colour indices that differ between `before`
// and `after` (row-major, `width` per row), as at most `maxRects` rectangles that cover every
// changed pixel: bands of rows, each as narrow as its changes (hosts/common/changed_bands.h;
// at most 64). Returns how many.
int findChangedRects(const std::uint8_t* before, const std::uint8_t* after, int width, int height,
                     PictureRect* rects, int maxRects);

}  // namespace hosts
