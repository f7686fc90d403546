// The graphics surface as line art in character cells: only the cells that changed are written.
#include <algorithm>
#include <vector>

#include "hosts/terminal/surface_presenter.h"

namespace hosts {

namespace {

class CellPresenter final : public SurfacePresenter {
 public:
  explicit CellPresenter(CellSymbols symbols) : symbols_(symbols) {}

  const char* name() const override { return nameOf(symbols_); }
  int frameIntervalMs() const override { return 50; }
  bool takesCellPictures() const override { return symbols_ == CellSymbols::Braille; }

  void pixelOfCell(const CursesScreen& out, int row, int column, int& x, int& y) const override {
    const CellArea area = surfaceArea(out.rows(), out.columns(), dotGridOf(symbols_));
    x = std::clamp((2 * column + 1) * platform::PixelSurface::kWidth / (2 * area.columns), 0,
                   platform::PixelSurface::kWidth - 1);
    y = std::clamp((2 * row + 1) * platform::PixelSurface::kHeight / (2 * area.rows), 0,
                   platform::PixelSurface::kHeight - 1);
  }

  bool draw(CursesScreen& out, const platform::PixelSurface& surface, bool whole) override {
    if (whole) out.erase();
    out.hideCursor();
    const CellArea area = surfaceArea(out.rows(), out.columns(), dotGridOf(symbols_));
    art_.render(surface, area, symbols_, whole, changed_);
    // Cells that changed side by side in a row go to curses as one run.
    std::size_t k = 0;
    while (k < changed_.size()) {
      const int row = changed_[k] / area.columns;
      const int column = changed_[k] % area.columns;
      run_.clear();
      do {
        const ArtCell& cell = art_.cell(row, column + static_cast<int>(run_.size()));
        run_.push_back({cell.c, cell.foreground, cell.background});
        ++k;
      } while (k < changed_.size() && changed_[k] == changed_[k - 1] + 1 &&
               changed_[k] / area.columns == row);
      out.putRun(row, column, run_.data(), static_cast<int>(run_.size()));
    }
    return out.update();
  }

 private:
  CellSymbols symbols_;
  CellArt art_;
  std::vector<int> changed_;
  std::vector<ScreenCell> run_;
};

}  // namespace

std::unique_ptr<SurfacePresenter> makeCellPresenter(CellSymbols symbols) {
  return std::make_unique<CellPresenter>(symbols);
}

}  // namespace hosts
