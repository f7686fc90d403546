// The window's layout of the picture, and the changed parts of a frame.
#include "hosts/window/window_layout.h"

#include <algorithm>
#include <cstring>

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
  if (maxRects <= 0) return 0;
  // Rows apart by less than this join one band: a frame of the diagram changes a column of
  // points and the status line, a frame of the text screen a few cells of 16 rows each.
  constexpr int kJoinRows = 16;
  int count = 0;
  int lastChangedRow = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* a = before + static_cast<std::size_t>(y) * width;
    const std::uint8_t* b = after + static_cast<std::size_t>(y) * width;
    if (std::memcmp(a, b, static_cast<std::size_t>(width)) == 0) continue;
    int left = 0;
    while (a[left] == b[left])
      ++left;
    int right = width - 1;
    while (a[right] == b[right])
      --right;
    const bool joins = count > 0 && (y - lastChangedRow < kJoinRows || count == maxRects);
    if (joins) {
      PictureRect& r = rects[count - 1];
      const int x0 = std::min(r.x, left);
      const int x1 = std::max(r.x + r.width, right + 1);
      r.x = x0;
      r.width = x1 - x0;
      r.height = y + 1 - r.y;
    } else {
      rects[count++] = PictureRect{left, y, right + 1 - left, 1};
    }
    lastChangedRow = y;
  }
  return count;
}

}  // namespace hosts
