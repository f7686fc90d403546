// The window's layout of the picture, and the changed parts of a frame.
#include "hosts/window/window_layout.h"

#include <algorithm>
#include <cstring>

#include "hosts/common/changed_bands.h"

namespace hosts {

PictureRect placePicture(int outWidth, int outHeight, int width, int height) {
  PictureRect r;
  if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return r;
  const int scale = std::min(outWidth / width, outHeight / height);
  if (scale >= 1) {
    r.width = width * scale;
    r.height = height * scale;
  } else if (static_cast<long>(outWidth) * height <= static_cast<long>(outHeight) * width) {
    r.width = outWidth;
    r.height = std::max(1, static_cast<int>(static_cast<long>(height) * outWidth / width));
  } else {
    r.height = outHeight;
    r.width = std::max(1, static_cast<int>(static_cast<long>(width) * outHeight / height));
  }
  r.x = (outWidth - r.width) / 2;
  r.y = (outHeight - r.height) / 2;
  return r;
}

int findChangedRects(const std::uint8_t* before, const std::uint8_t* after, int width, int height,
                     PictureRect* rects, int maxRects) {
  // Rows apart by less than this join one band: a frame of the diagram changes a column of
  // points and the status line, a frame of the text screen a few cells of 16 rows each.
  constexpr int kJoinRows = 16;
  constexpr int kMostRects = 64;
  ChangedBand bands[kMostRects];
  const int count = findChangedBands(before, after, width, height, kJoinRows, bands,
                                     std::min(maxRects, kMostRects));
  for (int i = 0; i < count; ++i)
    rects[i] =
        PictureRect{bands[i].x0, bands[i].y0, bands[i].x1 - bands[i].x0, bands[i].y1 - bands[i].y0};
  return count;
}

}  // namespace hosts
