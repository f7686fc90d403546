// Drawing on the graphics surface: lines, filled rectangles, pixels and 8 x 8 text, clipped.
#include "platform/pixel_surface.h"

#include <algorithm>
#include <cstdlib>

#include "platform/font8x8.h"

namespace platform {

namespace {

// Draws into a byte array holding one colour index per pixel, clipping each shape at the screen
// edges. Drawing calls first ask drawable(), which refuses while closed and leaves an error code
// for takeResult. The last short text may wait in a single slot: later drawing drops it when a
// fill covers it, leaves it waiting when apart from it, or sets it first where they meet. The flag
// below switches this waiting for all surfaces together.
bool gDeferredText = true;

}  // namespace

// Switching off sets nothing by itself: a text already waiting stays until it is looked at, drawn
// over or followed by another text.
void PixelSurface::setDeferredText(bool on) {
  gDeferredText = on;
}

void PixelSurface::restoreDefaults() {
  // A text left waiting here would appear on the cleared screen at the next look at the pixels.
  pendingLength_ = 0;  // cleared with the rest
  pixels_.fill(0);
  result_ = kGraphicsOk;
  drawColour_ = 15;
  fillColour_ = 15;
  backgroundColour_ = 0;
  // Counts on instead of returning to 0, so a presenter holding the old number notices the cleared
  // screen.
  ++generation_;
}

void PixelSurface::reset() {
  open_ = false;
  restoreDefaults();
}

void PixelSurface::open(bool available) {
  if (!available) {
    open_ = false;
    result_ = kGraphicsNotDetected;
    return;
  }
  open_ = true;
  restoreDefaults();
}

void PixelSurface::close() {
  if (!open_) {
    result_ = kGraphicsNotInitialised;
    return;
  }
  setPendingText();
  open_ = false;
  ++generation_;
}

std::int16_t PixelSurface::takeResult() {
  const std::int16_t r = result_;
  result_ = kGraphicsOk;
  return r;
}

bool PixelSurface::drawable() {
  if (!open_) result_ = kGraphicsNotInitialised;
  return open_;
}

void PixelSurface::setBackgroundColour(int colour) {
  if (!drawable()) return;
  // The background is palette entry 0: with 0 the screen stays as it is.
  backgroundColour_ = static_cast<std::uint8_t>(colour & 0x0F);
}

void PixelSurface::setDrawColour(int colour) {
  if (!drawable()) return;
  drawColour_ = static_cast<std::uint8_t>(colour & 0x0F);
}

void PixelSurface::setSolidFill(int colour) {
  if (!drawable()) return;
  fillColour_ = static_cast<std::uint8_t>(colour & 0x0F);
}

void PixelSurface::fillRect(int x1, int y1, int x2, int y2) {
  if (!drawable()) return;
  // Corners may come in either order. Clipping first lets the loops index pixels_ directly; a
  // rectangle wholly outside runs no loop: x from 650 to 700 gives left 650, right 639.
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kWidth - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kHeight - 1);
  if (pendingLength_ != 0) {
    int textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
    // A solid fill over all of the text's glyphs leaves what their setting would have.
    if (!pendingTextBox(textLeft, textTop, textRight, textBottom) ||
        (left <= textLeft && textRight <= right && top <= textTop && textBottom <= bottom)) {
      // Ten characters at (8, 472) occupy x 8 to 87, y 472 to 479: a fill from (0, 470) to (639,
      // 479) drops them, one starting at x 9 sets them first.
      pendingLength_ = 0;
    } else {
      setPendingTextUnder(left, top, right, bottom);
    }
  }
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x)
      pixels_[y * kWidth + x] = fillColour_;
  }
  ++generation_;
}

void PixelSurface::drawLine(int x1, int y1, int x2, int y2) {
  if (!drawable()) return;
  // The line's bounding box decides, so a diagonal that misses the text may still set it early,
  // with the same pixels.
  setPendingTextUnder(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  // Bresenham from the first end to the second, both ends included.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1;
  int y = y1;
  for (;;) {
    set(x, y, drawColour_);
    // Tested after setting the pixel, so a line whose ends coincide still sets one.
    if (x == x2 && y == y2) break;
    // Both tests need the error from before this step, hence the copy. From (0, 0) to (4, 2), err
    // starts at 2 and the points are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  ++generation_;
}

void PixelSurface::plotPixel(int x, int y, int colour) {
  if (!drawable()) return;
  setPendingTextUnder(x, y, x, y);
  set(x, y, static_cast<std::uint8_t>(colour & 0x0F));
  ++generation_;
}

void PixelSurface::drawText(int x, int y, std::string_view text) {
  if (!drawable()) return;
  // There is one slot, so the earlier text goes into the pixels first, which also keeps the order
  // where the two overlap.
  setPendingText();
  if (gDeferredText && !text.empty() && text.size() <= kPendingRoom) {
    std::copy(text.begin(), text.end(), pendingText_.begin());
    pendingLength_ = text.size();
    pendingX_ = x;
    pendingY_ = y;
    // Kept with the text, so a later setDrawColour does not recolour it.
    pendingColour_ = drawColour_;
  } else {
    setText(x, y, text, drawColour_);
  }
  ++generation_;
}

bool PixelSurface::pendingTextBox(int& left, int& top, int& right, int& bottom) const {
  left = std::max(pendingX_, 0);
  right = std::min(pendingX_ + static_cast<int>(pendingLength_) * kGlyphWidth - 1, kWidth - 1);
  top = std::max(pendingY_, 0);
  bottom = std::min(pendingY_ + kGlyphHeight - 1, kHeight - 1);
  return left <= right && top <= bottom;
}

void PixelSurface::setPendingTextUnder(int left, int top, int right, int bottom) {
  if (pendingLength_ == 0) return;
  int textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
  if (!pendingTextBox(textLeft, textTop, textRight, textBottom)) {
    pendingLength_ = 0;  // wholly off the screen: it sets nothing
    return;
  }
  // What is drawn apart from the text's cells may come before it or after it alike.
  if (right < textLeft || textRight < left || bottom < textTop || textBottom < top) return;
  setPendingTextNow();
}

// Const because pixel() and pixels() come here while reading. generation_ stays as it is, since
// drawText already counted this text.
void PixelSurface::setPendingTextNow() const {
  const std::size_t length = pendingLength_;
  pendingLength_ = 0;
  setText(pendingX_, pendingY_, std::string_view(pendingText_.data(), length), pendingColour_);
}

void PixelSurface::setText(int x, int y, std::string_view text, std::uint8_t colour) const {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = kFont8x8[static_cast<unsigned char>(text[i])];
    const int left = x + static_cast<int>(i) * kGlyphWidth;
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int col = 0; col < kGlyphWidth; ++col) {
        // The high bit is the glyph's leftmost column; clear bits leave the pixels beneath
        // unchanged.
        if (glyph[row] & (0x80 >> col)) set(left + col, y + row, colour);
      }
    }
  }
}

}  // namespace platform
