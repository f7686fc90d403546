// The half-block rendering of the graphics surface, for builds without libchafa.
#include <array>

#include "hosts/terminal/surface_presenter.h"

namespace hosts {

CellArea surfaceArea(int rows, int columns) {
  CellArea area;
  area.rows = rows;
  area.columns = rows * 8 / 3;  // 4:3 at cells of 1:2
  if (area.columns > columns) {
    area.columns = columns;
    area.rows = columns * 3 / 8;
  }
  // Never more cells than the surface has pixels for (two pixel rows per cell).
  if (area.columns > platform::PixelSurface::kWidth) area.columns = platform::PixelSurface::kWidth;
  if (area.rows > platform::PixelSurface::kHeight / 2)
    area.rows = platform::PixelSurface::kHeight / 2;
  if (area.rows < 1) area.rows = 1;
  if (area.columns < 1) area.columns = 1;
  return area;
}

namespace {

constexpr char32_t kUpperHalfBlock = 0x2580;

// The colour a block of surface pixels shows as: the most frequent colour other than 0, so
// that thin lines and texts on black stay visible; black when all are black.
int blockColour(const platform::PixelSurface& surface, int x0, int x1, int y0, int y1) {
  std::array<int, 16> counts{};
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = surface.pixels().data() + y * platform::PixelSurface::kWidth;
    for (int x = x0; x < x1; ++x)
      ++counts[row[x] & 15];
  }
  int best = 0;
  for (int c = 1; c < 16; ++c) {
    if (counts[static_cast<std::size_t>(c)] > 0 &&
        (best == 0 ||
         counts[static_cast<std::size_t>(c)] > counts[static_cast<std::size_t>(best)])) {
      best = c;
    }
  }
  return best;
}

}  // namespace

BlockCell halfBlockCell(const platform::PixelSurface& surface, CellArea area, int row, int column) {
  using platform::PixelSurface;
  const int pixelRows = area.rows * 2;
  const int yTop0 = (2 * row) * PixelSurface::kHeight / pixelRows;
  const int yTop1 = (2 * row + 1) * PixelSurface::kHeight / pixelRows;
  const int yBottom1 = (2 * row + 2) * PixelSurface::kHeight / pixelRows;
  const int x0 = column * PixelSurface::kWidth / area.columns;
  const int x1 = (column + 1) * PixelSurface::kWidth / area.columns;
  BlockCell cell;
  const int top = blockColour(surface, x0, x1, yTop0, yTop1);
  cell.background = blockColour(surface, x0, x1, yTop1, yBottom1);
  if (top != cell.background) {
    cell.c = kUpperHalfBlock;
    cell.foreground = top;
  }
  return cell;
}

namespace {

class HalfBlockPresenter final : public SurfacePresenter {
 public:
  const char* name() const override { return "half blocks"; }
  int frameIntervalMs() const override { return 50; }
  bool draw(CursesScreen& out, const platform::PixelSurface& surface, bool whole) override {
    if (whole) out.erase();
    out.hideCursor();
    const CellArea area = surfaceArea(out.rows(), out.columns());
    for (int row = 0; row < area.rows; ++row) {
      for (int column = 0; column < area.columns; ++column) {
        const BlockCell cell = halfBlockCell(surface, area, row, column);
        out.put(row, column, cell.c, cell.foreground, cell.background);
      }
    }
    return out.update();
  }
};

}  // namespace

std::unique_ptr<SurfacePresenter> makeHalfBlockPresenter() {
  return std::make_unique<HalfBlockPresenter>();
}

}  // namespace hosts
