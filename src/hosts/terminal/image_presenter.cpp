// The graphics surface as sixel or kitty images at a whole scale, centred; presenters by choice.
#include <sys/ioctl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/terminal/kitty_image.h"
#include "hosts/terminal/sixel_image.h"
#include "hosts/terminal/surface_presenter.h"

namespace hosts {

namespace {

using platform::PixelSurface;

// The kitty image's number; the terminal keeps it on a layer of its own.
constexpr int kKittyImageId = 4207;
// Changed rows at most this far apart are sent as one part.
constexpr int kGroupGap = 16;

// The cell size the kernel has been told (some terminals tell it, many leave it 0).
CellPixels kernelCellPixels(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 &&
      ws.ws_ypixel > 0)
    return {ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row};
  return {};
}

class ImagePresenter final : public SurfacePresenter {
 public:
  ImagePresenter(SurfaceKind kind, CellPixels cell)
      : kind_(kind),
        cell_(cell),
        pixels_(kind == SurfaceKind::Kitty ? kittyPixelsForm() : KittyPixels::Raw) {}

  const char* name() const override { return kind_ == SurfaceKind::Kitty ? "kitty" : "sixel"; }
  int frameIntervalMs() const override { return 250; }

  bool draw(CursesScreen& out, const PixelSurface& surface, bool whole) override {
    CellPixels cell = believableCell(cell_);
    if (cell.width <= 0 || cell.height <= 0)
      cell = believableCell(kernelCellPixels(out.outputFd()));
    ImagePlacement place = placeImage(out.rows(), out.columns(), cell);
    if (kind_ == SurfaceKind::Sixels) {
      // A sixel image starts at the top left of a cell.
      place.offsetX = 0;
      place.offsetY = 0;
    }
    const std::uint8_t* now = surface.pixels().data();
    const bool fresh = whole || !shown_ || !(place == place_) || !(cell == shownCell_);
    std::string bytes;
    if (fresh) {
      out.hideCursor();
      out.erase();
      out.invalidate();
      if (!out.update()) return false;
      place_ = place;
      shownCell_ = cell;
      last_.assign(now, now + PixelSurface::kWidth * PixelSurface::kHeight);
      beginAt(bytes, place.row, place.column);
      if (kind_ == SurfaceKind::Kitty) {
        appendKittyDelete(bytes);
        appendKittyImage(bytes, now, place.scale, kKittyImageId, place.offsetX, place.offsetY,
                         pixels_);
      } else {
        appendSixelImage(bytes, now, place.scale, 0, place.visibleHeight);
      }
      shown_ = true;
    } else {
      // Only what changed: each group of changed rows (a trace point, the status line) on its
      // own, kitty as the rectangle of the group, sixel as the cell rows it touches.
      groups_.clear();
      for (int y = 0; y < PixelSurface::kHeight; ++y) {
        const std::size_t offset = static_cast<std::size_t>(y) * PixelSurface::kWidth;
        const std::uint8_t* a = now + offset;
        const std::uint8_t* b = last_.data() + offset;
        if (std::memcmp(a, b, PixelSurface::kWidth) == 0) continue;
        int left = 0;
        while (a[left] == b[left])
          ++left;
        int right = PixelSurface::kWidth - 1;
        while (a[right] == b[right])
          --right;
        std::memcpy(last_.data() + offset, a, PixelSurface::kWidth);
        if (!groups_.empty() && y - groups_.back().y1 <= kGroupGap) {
          ImageRect& g = groups_.back();
          g.y1 = y + 1;
          if (left < g.x0) g.x0 = left;
          if (right + 1 > g.x1) g.x1 = right + 1;
        } else {
          groups_.push_back({left, y, right + 1, y + 1});
        }
      }
      if (groups_.empty()) return true;
      const int k = place.scale;
      if (kind_ == SurfaceKind::Kitty) {
        bytes += "\0337";
        for (const ImageRect& g : groups_)
          appendKittyEdit(bytes, now, k, kKittyImageId, {g.x0 * k, g.y0 * k, g.x1 * k, g.y1 * k},
                          pixels_);
      } else if (cell.height <= 0) {
        // Where the cells are is unknown: the whole image again.
        beginAt(bytes, place.row, place.column);
        appendSixelImage(bytes, now, k, 0, place.visibleHeight);
      } else {
        // A sixel image starts at the top of a cell: the cell rows a group touches.
        bytes += "\0337";
        int sentTo = 0;  // image rows already sent in this frame
        for (const ImageRect& g : groups_) {
          int top = g.y0 * k / cell.height * cell.height;
          if (top < sentTo) top = sentTo;
          int bottom = ((g.y1 * k + cell.height - 1) / cell.height) * cell.height;
          if (bottom > place.visibleHeight) bottom = place.visibleHeight;
          if (bottom <= top) continue;
          char move[24];
          const int n = std::snprintf(move, sizeof move, "\033[%d;%dH",
                                      place.row + top / cell.height + 1, place.column + 1);
          bytes.append(move, static_cast<std::size_t>(n));
          appendSixelImage(bytes, now, k, top, bottom);
          sentTo = bottom;
        }
      }
    }
    bytes += "\0338";
    return out.writeRaw(bytes.data(), bytes.size());
  }

  bool leave(CursesScreen& out) override {
    const bool was = shown_;
    shown_ = false;
    if (kind_ != SurfaceKind::Kitty || !was) return true;
    std::string bytes;
    appendKittyDelete(bytes);
    return out.writeRaw(bytes.data(), bytes.size());
  }

 private:
  // Saves the cursor and moves it to the 0-based cell; "\0338" after the image restores it.
  static void beginAt(std::string& bytes, int row, int column) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "\0337\033[%d;%dH", row + 1, column + 1);
    bytes.append(text, static_cast<std::size_t>(n));
  }
  // Kitty keeps an image until it is deleted: its placements and its data.
  static void appendKittyDelete(std::string& bytes) {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "\033_Ga=d,d=I,i=%d,q=2\033\\", kKittyImageId);
    bytes.append(text, static_cast<std::size_t>(n));
  }

  SurfaceKind kind_;
  CellPixels cell_;       // as the terminal answered; 0 where it did not
  KittyPixels pixels_;    // how kitty pictures travel
  CellPixels shownCell_;  // what the image on the terminal was placed by
  ImagePlacement place_;
  bool shown_ = false;
  std::vector<std::uint8_t> last_;  // the surface as the terminal shows it
  std::vector<ImageRect> groups_;   // the changed parts of this frame, in surface pixels
};

}  // namespace

CellPixels believableCell(CellPixels cell) {
  if (cell.width <= 0 || cell.height <= 0 || cell.width > kLargestCellPixels ||
      cell.height > kLargestCellPixels)
    return {};
  return cell;
}

ImagePlacement placeImage(int rows, int columns, CellPixels cell) {
  ImagePlacement place;
  place.visibleHeight = PixelSurface::kHeight;
  cell = believableCell(cell);
  if (cell.width <= 0 || cell.height <= 0 || rows <= 0 || columns <= 0) return place;
  // The bottom row stays free: an image that reached it would scroll the screen. Rows and
  // columns are at most 65535 each (the kernel's window size), so the pixels need 64 bits.
  const std::int64_t width = std::int64_t{columns} * cell.width;
  const std::int64_t height = std::int64_t{rows > 1 ? rows - 1 : 1} * cell.height;
  std::int64_t scale = std::min(width / PixelSurface::kWidth, height / PixelSurface::kHeight);
  scale = std::clamp<std::int64_t>(scale, 1, kLargestImageScale);
  place.scale = static_cast<int>(scale);
  const std::int64_t imageWidth = PixelSurface::kWidth * scale;
  const std::int64_t imageHeight = PixelSurface::kHeight * scale;
  const std::int64_t left = imageWidth < width ? (width - imageWidth) / 2 : 0;
  const std::int64_t top = imageHeight < height ? (height - imageHeight) / 2 : 0;
  place.column = static_cast<int>(left / cell.width);
  place.offsetX = static_cast<int>(left % cell.width);
  place.row = static_cast<int>(top / cell.height);
  place.offsetY = static_cast<int>(top % cell.height);
  place.visibleHeight = static_cast<int>(imageHeight < height ? imageHeight : height);
  return place;
}

std::unique_ptr<SurfacePresenter> makeSurfacePresenter(SurfaceChoice choice, CellPixels cell) {
  if (choice.kind == SurfaceKind::Cells) return makeCellPresenter(choice.symbols);
  return std::make_unique<ImagePresenter>(choice.kind, cell);
}

}  // namespace hosts
