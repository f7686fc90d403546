// The 640 x 480 graphics surface in 16 colours: the video memory of graphics mode.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

// Result codes of the graphics surface, as the PC graphics library numbers them.
inline constexpr std::int16_t kGraphicsOk = 0;
inline constexpr std::int16_t kGraphicsNotInitialised = -1;
inline constexpr std::int16_t kGraphicsNotDetected = -2;

// Lines include both ends, rectangles include their corners, everything clips at the screen
// edge, and text uses the 8 x 8 font and sets only glyph pixels. Drawing while closed changes
// nothing and leaves the result "not initialised".
//
// The last text drawn is set into the pixels only when something looks at them or draws over
// its cells anything but a solid fill over all of it: a fill that covers it leaves the pixels
// as they would be had it been set, and what is drawn apart from it may come before or after
// it alike, so a status line that the next one erases costs nothing.
class PixelSurface {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  // The members start as reset leaves them.
  PixelSurface() {
    pixels_.fill(0);
    ++generation_;
  }
  // The machine's surface, in static storage, whose pixels are zero before any constructor
  // runs: they are not cleared again on the way to the first screen (300 kB to write, 75 pages
  // to touch that a run without graphics never needs).
  struct InZeroedStorage {};
  explicit PixelSurface(InZeroedStorage) { ++generation_; }

  void reset();  // zero start: closed, all pixels 0, result 0

  // A successful open clears to colour 0 and restores the defaults; opening while open starts
  // afresh. `available` false makes the open fail (no display for graphics).
  void open(bool available);
  void close();
  bool isOpen() const { return open_; }
  std::int16_t takeResult();  // reading clears it

  void setBackgroundColour(int colour);
  void setDrawColour(int colour);
  void setSolidFill(int colour);
  void fillRect(int x1, int y1, int x2, int y2);
  void drawLine(int x1, int y1, int x2, int y2);
  void plotPixel(int x, int y, int colour);
  void drawText(int x, int y, std::string_view text);

  int drawColour() const { return drawColour_; }
  int fillColour() const { return fillColour_; }
  int backgroundColour() const { return backgroundColour_; }
  std::uint8_t pixel(int x, int y) const {
    setPendingText();
    return pixels_[y * kWidth + x];
  }
  const std::array<std::uint8_t, kWidth * kHeight>& pixels() const {
    setPendingText();
    return pixels_;
  }
  // Raised by every change, so presenters redraw only after one.
  std::uint64_t generation() const { return generation_; }
  // Whether a text is kept back until it is looked at (the start value, true); false sets every
  // text at once. Both give the same pixels; tests and benchmarks compare the two.
  static void setDeferredText(bool on);

 private:
  // All pixels 0, result 0, white drawing and fill colours, background 0.
  void restoreDefaults();
  bool drawable();
  void set(int x, int y, std::uint8_t colour) const {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y * kWidth + x] = colour;
  }
  void setText(int x, int y, std::string_view text, std::uint8_t colour) const;
  // Sets the text kept back, if any, into the pixels.
  void setPendingText() const {
    if (pendingLength_ != 0) setPendingTextNow();
  }
  void setPendingTextNow() const;
  // Sets the text kept back where its glyphs may meet what is drawn next in the rectangle
  // (left, top) to (right, bottom), both corners included.
  void setPendingTextUnder(int left, int top, int right, int bottom);
  // The screen part of the text kept back: the cells of its glyphs; false where none shows.
  bool pendingTextBox(int& left, int& top, int& right, int& bottom) const;

  // Room for a status line and more; a longer text is set at once.
  static constexpr std::size_t kPendingRoom = 128;

  mutable std::array<std::uint8_t, kWidth * kHeight> pixels_;  // cleared by the constructors
  // The text kept back: at (pendingX_, pendingY_) in pendingColour_; none with length 0.
  mutable std::size_t pendingLength_ = 0;
  std::array<char, kPendingRoom> pendingText_{};
  int pendingX_ = 0;
  int pendingY_ = 0;
  std::uint8_t pendingColour_ = 0;
  bool open_ = false;
  std::int16_t result_ = 0;
  std::uint8_t drawColour_ = 15;
  std::uint8_t fillColour_ = 15;
  std::uint8_t backgroundColour_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace platform
