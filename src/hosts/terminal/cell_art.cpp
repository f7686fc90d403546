// Line art of the graphics surface in character cells: dots from lit pixels, colours by rank.
#include "hosts/terminal/cell_art.h"

#include <array>
#include <cstring>

namespace hosts {

namespace {

using platform::PixelSurface;

// Black, the greys and white are the diagram's ground, axes and texts; every other colour is a
// trace, a warn line or a legend entry, and wins a cell it shares with them.
constexpr int rankOf(int colour) {
  if (colour == 0) return 0;
  if (colour == 7 || colour == 8 || colour == 15) return 1;
  return 2;
}

// The colour that leads among `counts` apart from `except`: highest rank, then most pixels;
// `except` itself when no other colour is there.
int leadingColour(const std::array<int, 16>& counts, int except) {
  int best = except;
  for (int c = 0; c < 16; ++c) {
    if (c == except || counts[static_cast<std::size_t>(c)] == 0) continue;
    if (best == except || rankOf(c) > rankOf(best) ||
        (rankOf(c) == rankOf(best) &&
         counts[static_cast<std::size_t>(c)] > counts[static_cast<std::size_t>(best)])) {
      best = c;
    }
  }
  return best;
}

// The pixel span of dot `index` of `count` dots across `size` pixels.
constexpr int dotStart(int index, int count, int size) {
  return index * size / count;
}

void countColours(const PixelSurface& surface, int x0, int x1, int y0, int y1,
                  std::array<int, 16>& counts) {
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = surface.pixels().data() + y * PixelSurface::kWidth;
    for (int x = x0; x < x1; ++x)
      ++counts[row[x] & 15];
  }
}

bool anyLit(const PixelSurface& surface, int x0, int x1, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = surface.pixels().data() + y * PixelSurface::kWidth;
    for (int x = x0; x < x1; ++x) {
      if ((row[x] & 15) != 0) return true;
    }
  }
  return false;
}

// Quadrant symbols by mask: bit 0 upper left, 1 upper right, 2 lower left, 3 lower right.
constexpr char32_t kQuadrants[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

// Sextants by mask, bit 2r + c for the dot in row r and column c. Unicode leaves out the two
// that are half blocks already, and the empty and the full cell.
char32_t sextantOf(unsigned mask) {
  switch (mask) {
    case 0:
      return U' ';
    case 0x15:
      return U'\u258C';
    case 0x2A:
      return U'\u2590';
    case 0x3F:
      return U'\u2588';
    default:
      break;
  }
  return static_cast<char32_t>(0x1FB00 + mask - 1 - (mask > 0x15 ? 1 : 0) - (mask > 0x2A ? 1 : 0));
}

// Braille by mask, bit 2r + c as above; the pattern's own dots 1-3 run down the left column,
// 4-6 down the right one, 7 and 8 are the bottom row.
char32_t brailleOf(unsigned mask) {
  static constexpr int kDotBit[8] = {0, 3, 1, 4, 2, 5, 6, 7};
  unsigned pattern = 0;
  for (int i = 0; i < 8; ++i) {
    if (mask & (1u << i)) pattern |= 1u << kDotBit[i];
  }
  return static_cast<char32_t>(0x2800 + pattern);
}

ArtCell halfBlockCell(const PixelSurface& surface, int x0, int x1, int y0, int yMiddle, int y1) {
  std::array<int, 16> top{};
  std::array<int, 16> bottom{};
  countColours(surface, x0, x1, y0, yMiddle, top);
  countColours(surface, x0, x1, yMiddle, y1, bottom);
  ArtCell cell;
  const int upper = leadingColour(top, 0);
  cell.background = static_cast<std::uint8_t>(leadingColour(bottom, 0));
  if (upper != cell.background) {
    cell.c = U'\u2580';
    cell.foreground = static_cast<std::uint8_t>(upper);
  }
  return cell;
}

}  // namespace

DotGrid dotGridOf(CellSymbols symbols) {
  switch (symbols) {
    case CellSymbols::Braille:
      return {2, 4};
    case CellSymbols::Sextants:
      return {2, 3};
    case CellSymbols::Quadrants:
      return {2, 2};
    case CellSymbols::HalfBlocks:
      break;
  }
  return {1, 2};
}

CellArea surfaceArea(int rows, int columns, DotGrid grid) {
  CellArea area;
  area.rows = rows;
  area.columns = rows * 8 / 3;  // 4:3 at cells of 1:2
  if (area.columns > columns) {
    area.columns = columns;
    area.rows = columns * 3 / 8;
  }
  if (area.columns > PixelSurface::kWidth / grid.columns)
    area.columns = PixelSurface::kWidth / grid.columns;
  if (area.rows > PixelSurface::kHeight / grid.rows) area.rows = PixelSurface::kHeight / grid.rows;
  if (area.rows < 1) area.rows = 1;
  if (area.columns < 1) area.columns = 1;
  return area;
}

ArtCell artCell(const PixelSurface& surface, CellArea area, CellSymbols symbols, int row,
                int column) {
  const DotGrid grid = dotGridOf(symbols);
  const int dotColumns = area.columns * grid.columns;
  const int dotRows = area.rows * grid.rows;
  const auto xOf = [&](int dot) { return dotStart(dot, dotColumns, PixelSurface::kWidth); };
  const auto yOf = [&](int dot) { return dotStart(dot, dotRows, PixelSurface::kHeight); };
  const int x0 = xOf(column * grid.columns);
  const int x1 = xOf((column + 1) * grid.columns);
  const int y0 = yOf(row * grid.rows);
  const int y1 = yOf((row + 1) * grid.rows);
  if (symbols == CellSymbols::HalfBlocks)
    return halfBlockCell(surface, x0, x1, y0, yOf(row * grid.rows + 1), y1);

  std::array<int, 16> counts{};
  countColours(surface, x0, x1, y0, y1, counts);
  ArtCell cell;
  const int ink = leadingColour(counts, 0);
  if (ink == 0) return cell;
  cell.foreground = static_cast<std::uint8_t>(ink);
  unsigned mask = 0;
  for (int r = 0; r < grid.rows; ++r) {
    const int dy0 = yOf(row * grid.rows + r);
    const int dy1 = yOf(row * grid.rows + r + 1);
    for (int c = 0; c < grid.columns; ++c) {
      const int dx0 = xOf(column * grid.columns + c);
      const int dx1 = xOf(column * grid.columns + c + 1);
      if (anyLit(surface, dx0, dx1, dy0, dy1)) mask |= 1u << (r * grid.columns + c);
    }
  }
  switch (symbols) {
    case CellSymbols::Braille:
      cell.c = brailleOf(mask);
      break;
    case CellSymbols::Sextants:
      cell.c = sextantOf(mask);
      break;
    case CellSymbols::Quadrants:
    case CellSymbols::HalfBlocks:
      cell.c = kQuadrants[mask & 15];
      break;
  }
  return cell;
}

void CellArt::render(const PixelSurface& surface, CellArea area, CellSymbols symbols, bool whole,
                     std::vector<int>& changed) {
  changed.clear();
  const std::size_t count = static_cast<std::size_t>(area.rows * area.columns);
  const std::uint8_t* now = surface.pixels().data();
  if (whole || !(area == area_) || symbols != symbols_ || pixels_.empty()) {
    area_ = area;
    symbols_ = symbols;
    cells_.assign(count, ArtCell{});
    dirty_.assign(count, 1);
    pixels_.assign(now, now + surface.pixels().size());
    // The cell whose pixel span holds each pixel row and column.
    const DotGrid grid = dotGridOf(symbols);
    rowOf_.assign(PixelSurface::kHeight, 0);
    columnOf_.assign(PixelSurface::kWidth, 0);
    for (int row = 0; row < area.rows; ++row) {
      for (int y = dotStart(row * grid.rows, area.rows * grid.rows, PixelSurface::kHeight);
           y < dotStart((row + 1) * grid.rows, area.rows * grid.rows, PixelSurface::kHeight); ++y)
        rowOf_[static_cast<std::size_t>(y)] = row;
    }
    for (int column = 0; column < area.columns; ++column) {
      for (int x =
               dotStart(column * grid.columns, area.columns * grid.columns, PixelSurface::kWidth);
           x <
           dotStart((column + 1) * grid.columns, area.columns * grid.columns, PixelSurface::kWidth);
           ++x)
        columnOf_[static_cast<std::size_t>(x)] = column;
    }
    for (int row = 0; row < area.rows; ++row) {
      for (int column = 0; column < area.columns; ++column) {
        cells_[static_cast<std::size_t>(row * area.columns + column)] =
            artCell(surface, area, symbols, row, column);
        changed.push_back(row * area.columns + column);
      }
    }
    return;
  }
  // The cells under every pixel that changed since the last frame; most frames change a few
  // trace points and the status line.
  dirty_.assign(count, 0);
  bool any = false;
  for (int y = 0; y < PixelSurface::kHeight; ++y) {
    const std::size_t offset = static_cast<std::size_t>(y) * PixelSurface::kWidth;
    if (std::memcmp(now + offset, pixels_.data() + offset, PixelSurface::kWidth) == 0) continue;
    const int rowStart = rowOf_[static_cast<std::size_t>(y)] * area.columns;
    for (std::size_t x = 0; x < PixelSurface::kWidth; ++x) {
      if (now[offset + x] == pixels_[offset + x]) continue;
      dirty_[static_cast<std::size_t>(rowStart + columnOf_[x])] = 1;
      any = true;
    }
    std::memcpy(pixels_.data() + offset, now + offset, PixelSurface::kWidth);
  }
  if (!any) return;
  for (int row = 0; row < area.rows; ++row) {
    for (int column = 0; column < area.columns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row * area.columns + column);
      if (!dirty_[i]) continue;
      const ArtCell cell = artCell(surface, area, symbols, row, column);
      if (cell == cells_[i]) continue;
      cells_[i] = cell;
      changed.push_back(static_cast<int>(i));
    }
  }
}

}  // namespace hosts
