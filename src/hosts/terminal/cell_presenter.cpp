// The graphics surface as line art in character cells: only the cells that changed are written.
#include <vector>

#include "hosts/terminal/surface_presenter.h"

namespace hosts {

namespace {

class CellPresenter final : public SurfacePresenter {
 public:
  explicit CellPresenter(CellSymbols symbols) : symbols_(symbols) {}

  const char* name() const override { return nameOf(symbols_); }
  int frameIntervalMs() const override { return 50; }

  bool draw(CursesScreen& out, const platform::PixelSurface& surface, bool whole) override {
    if (whole) out.erase();
    out.hideCursor();
    const CellArea area = surfaceArea(out.rows(), out.columns(), dotGridOf(symbols_));
    art_.render(surface, area, symbols_, whole, changed_);
    for (const int i : changed_) {
      const int row = i / area.columns;
      const int column = i % area.columns;
      const ArtCell& cell = art_.cell(row, column);
      out.put(row, column, cell.c, cell.foreground, cell.background);
    }
    return out.update();
  }

 private:
  CellSymbols symbols_;
  CellArt art_;
  std::vector<int> changed_;
};

}  // namespace

std::unique_ptr<SurfacePresenter> makeCellPresenter(CellSymbols symbols) {
  return std::make_unique<CellPresenter>(symbols);
}

}  // namespace hosts
