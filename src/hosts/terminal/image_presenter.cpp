// The graphics surface as sixel or kitty images fitted to the window: the largest whole scale
// that fits, else shrunk; cells while the picture cannot be shown whole; presenters by choice.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/changed_bands.h"
#include "hosts/terminal/indexed_picture.h"
#include "hosts/terminal/kitty_image.h"
#include "hosts/terminal/sixel_image.h"
#include "hosts/terminal/surface_presenter.h"

namespace hosts {

namespace {

using platform::PixelSurface;

// The kitty image's number; the terminal keeps it on a layer of its own.
constexpr int kKittyImageId = 4207;
// Changed rows with at most this many unchanged rows between them are sent as one part.
constexpr int kGroupGap = 16;

class ImagePresenter final : public SurfacePresenter {
 public:
  ImagePresenter(SurfaceKind kind, const TerminalDescription& terminal)
      : kind_(kind),
        terminal_(terminal),
        pixels_(kind == SurfaceKind::Kitty ? kittyPixelsForm() : KittyPixels::Raw),
        cells_(makeCellPresenter(terminal.utf8 && !terminal.linuxConsole
                                     ? CellSymbols::Braille
                                     : CellSymbols::HalfBlocks)) {}

  const char* name() const override {
    if (inCells_) return cells_->name();
    return kind_ == SurfaceKind::Kitty ? "kitty" : "sixel";
  }
  int frameIntervalMs() const override { return inCells_ ? cells_->frameIntervalMs() : 250; }

  // The picture's pixel under the middle of a cell: through the image's placement (its first
  // cell, the offset into it, its scale and shrinking), or the cells' while they show it.
  void pixelOfCell(const CursesScreen& out, int row, int column, int& x, int& y) const override {
    if (inCells_ || !shown_ || shownCell_.width <= 0 || shownCell_.height <= 0) {
      cells_->pixelOfCell(out, row, column, x, y);
      return;
    }
    const ImagePlacement& p = place_;
    const int px = (column - p.column) * shownCell_.width + shownCell_.width / 2 - p.offsetX;
    const int py = (row - p.row) * shownCell_.height + shownCell_.height / 2 - p.offsetY;
    const int scale = std::max(1, p.scale);
    x = std::clamp(px / scale * PixelSurface::kWidth / std::max(1, p.width), 0,
                   PixelSurface::kWidth - 1);
    y = std::clamp(py / scale * PixelSurface::kHeight / std::max(1, p.height), 0,
                   PixelSurface::kHeight - 1);
  }

  bool draw(CursesScreen& out, const PixelSurface& surface, bool whole) override {
    const CellPixels cell = believableCell(terminal_.cell());
    ImagePlacement place =
        placeImage(out.rows(), out.columns(), cell, imageBoundsOf(kind_, terminal_));
    if (!place.shown) {
      // Never a cut or blank picture: cells until the window takes the image whole.
      if (!inCells_ && !leave(out)) return false;
      const bool fresh = whole || !inCells_;
      inCells_ = true;
      return cells_->draw(out, surface, fresh);
    }
    if (inCells_) {
      inCells_ = false;
      whole = true;
    }
    if (kind_ == SurfaceKind::Sixels) {
      // A sixel image starts at the top left of a cell.
      place.offsetX = 0;
      place.offsetY = 0;
    }
    IndexedPicture now{surface.pixels().data(), PixelSurface::kWidth, PixelSurface::kHeight};
    if (place.width < PixelSurface::kWidth) {
      shrinkPicture(now.pixels, place.width, place.height, shrunk_);
      now = {shrunk_.data(), place.width, place.height};
    }
    const std::size_t size =
        static_cast<std::size_t>(now.width) * static_cast<std::size_t>(now.height);
    const bool fresh = whole || !shown_ || !(place == place_) || !(cell == shownCell_);
    std::string bytes;
    if (fresh) {
      out.hideCursor();
      out.erase();
      out.invalidate();
      if (!out.update()) return false;
      place_ = place;
      shownCell_ = cell;
      last_.assign(now.pixels, now.pixels + size);
      appendWhole(bytes, now, place);
      shown_ = true;
    } else {
      // Only what changed: each group of changed rows (a trace point, the status line) on its
      // own, kitty as the rectangle of the group, sixel as the cell rows it touches.
      groups_.resize(static_cast<std::size_t>(now.height));
      const int count = findChangedBands(last_.data(), now.pixels, now.width, now.height,
                                         kGroupGap + 2, groups_.data(), now.height);
      groups_.resize(static_cast<std::size_t>(count));
      for (const ChangedBand& g : groups_) {
        const std::size_t from =
            static_cast<std::size_t>(g.y0) * static_cast<std::size_t>(now.width);
        const std::size_t to = static_cast<std::size_t>(g.y1) * static_cast<std::size_t>(now.width);
        std::memcpy(last_.data() + from, now.pixels + from, to - from);
      }
      if (groups_.empty()) return true;
      const int k = place.scale;
      if (kind_ == SurfaceKind::Kitty && !terminal_.reply.kittyFrames) {
        // Frame edits are the protocol's animation part, which not every terminal that draws
        // kitty images has: the image is sent again whole and replaces the one shown.
        appendWhole(bytes, now, place);
      } else if (kind_ == SurfaceKind::Kitty) {
        bytes += "\0337";
        for (const ChangedBand& g : groups_)
          appendKittyEdit(bytes, now, k, kKittyImageId, {g.x0 * k, g.y0 * k, g.x1 * k, g.y1 * k},
                          pixels_);
      } else {
        // A sixel image starts at the top of a cell: the cell rows a group touches.
        bytes += "\0337";
        const int height = now.height * k;
        int sentTo = 0;  // image rows already sent in this frame
        for (const ChangedBand& g : groups_) {
          int top = g.y0 * k / cell.height * cell.height;
          if (top < sentTo) top = sentTo;
          int bottom = ((g.y1 * k + cell.height - 1) / cell.height) * cell.height;
          if (bottom > height) bottom = height;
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
  // The whole picture at its place: kitty's image replaces the one shown (deleted first, its
  // placement with it), sixel's is drawn over it.
  void appendWhole(std::string& bytes, IndexedPicture now, const ImagePlacement& place) const {
    beginAt(bytes, place.row, place.column);
    if (kind_ == SurfaceKind::Kitty) {
      appendKittyDelete(bytes);
      appendKittyImage(bytes, now, place.scale, kKittyImageId, place.offsetX, place.offsetY,
                       pixels_);
    } else {
      appendSixelImage(bytes, now, place.scale, 0, now.height * place.scale);
    }
  }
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
  const TerminalDescription& terminal_;      // its cells and limits, read at every frame
  KittyPixels pixels_;                       // how kitty pictures travel
  std::unique_ptr<SurfacePresenter> cells_;  // while the picture does not fit whole
  bool inCells_ = false;
  CellPixels shownCell_;  // what the image on the terminal was placed by
  ImagePlacement place_;
  bool shown_ = false;
  std::vector<std::uint8_t> shrunk_;  // the surface shrunk to the placement's size
  std::vector<std::uint8_t> last_;    // the picture as the terminal shows it
  std::vector<ChangedBand> groups_;   // the changed parts of this frame, in picture pixels
};

}  // namespace

ImageBounds imageBoundsOf(SurfaceKind kind, const TerminalDescription& terminal) {
  ImageBounds bounds;
  if (kind != SurfaceKind::Sixels) return bounds;
  if (terminal.reply.sixelMaxWidth > 0 && terminal.reply.sixelMaxHeight > 0) {
    bounds.maxWidth = terminal.reply.sixelMaxWidth;
    bounds.maxHeight = terminal.reply.sixelMaxHeight;
    return bounds;
  }
  // Without an answer the terminal's limit is unknown: the monitor's own size, or nothing.
  bounds.maxWidth = PixelSurface::kWidth;
  bounds.maxHeight = PixelSurface::kHeight;
  bounds.mayShrink = false;
  return bounds;
}

CellPixels believableCell(CellPixels cell) {
  if (cell.width <= 0 || cell.height <= 0 || cell.width > kLargestCellPixels ||
      cell.height > kLargestCellPixels)
    return {};
  return cell;
}

ImagePlacement placeImage(int rows, int columns, CellPixels cell, ImageBounds bounds) {
  ImagePlacement place;
  cell = believableCell(cell);
  if (cell.width <= 0 || cell.height <= 0 || rows <= 0 || columns <= 0) return place;
  // The bottom row stays free: an image that reached it would scroll the screen. The sums in
  // 64 bits: a cell count and a cell size can each be large.
  const long long windowWidth = static_cast<long long>(columns) * cell.width;
  const long long windowHeight = static_cast<long long>(rows > 1 ? rows - 1 : 1) * cell.height;
  long long width = windowWidth;
  long long height = windowHeight;
  if (bounds.maxWidth > 0 && bounds.maxWidth < width) width = bounds.maxWidth;
  if (bounds.maxHeight > 0 && bounds.maxHeight < height) height = bounds.maxHeight;
  long long scale = width / PixelSurface::kWidth;
  if (height / PixelSurface::kHeight < scale) scale = height / PixelSurface::kHeight;
  if (scale > kLargestImageScale) scale = kLargestImageScale;
  if (scale >= 1) {
    place.scale = static_cast<int>(scale);
  } else {
    if (!bounds.mayShrink) return place;
    // The largest 4:3 that fits, a whole number of 4 x 3 steps.
    long long steps = width / 4;
    if (height / 3 < steps) steps = height / 3;
    if (steps < 1) return place;
    place.width = static_cast<int>(steps * 4);
    place.height = static_cast<int>(steps * 3);
  }
  place.shown = true;
  const long long imageWidth = static_cast<long long>(place.width) * place.scale;
  const long long imageHeight = static_cast<long long>(place.height) * place.scale;
  const long long left = (windowWidth - imageWidth) / 2;
  const long long top = (windowHeight - imageHeight) / 2;
  place.column = static_cast<int>(left / cell.width);
  place.offsetX = static_cast<int>(left % cell.width);
  place.row = static_cast<int>(top / cell.height);
  place.offsetY = static_cast<int>(top % cell.height);
  return place;
}

std::unique_ptr<SurfacePresenter> makeSurfacePresenter(SurfaceChoice choice,
                                                       const TerminalDescription& terminal) {
  if (choice.kind == SurfaceKind::Cells) return makeCellPresenter(choice.symbols);
  return std::make_unique<ImagePresenter>(choice.kind, terminal);
}

}  // namespace hosts
