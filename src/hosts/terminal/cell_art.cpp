// Line art of the graphics surface in character cells: dots from lit pixels, colours by rank.
#include "hosts/terminal/cell_art.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <map>

#include "hosts/terminal/indexed_picture.h"
#include "platform/cp437.h"
#include "platform/font8x8.h"

namespace hosts {

namespace {

using platform::PixelSurface;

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

void countColours(const std::uint8_t* pixels, int x0, int x1, int y0, int y1,
                  std::array<int, 16>& counts) {
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = pixels + y * PixelSurface::kWidth;
    for (int x = x0; x < x1; ++x)
      ++counts[row[x] & 15];
  }
}

// A braille cell with this many of the six dots off a warn line's row lit is part of a band,
// not a thin trace.
constexpr int kBandDots = 5;

// The bits of braille dot row `r` (0 top) in the pattern: dots 1-3 and 4-6 down the columns,
// 7 and 8 the bottom row.
constexpr unsigned brailleRowBits(int r) {
  return r < 3 ? (1u << r) | (1u << (r + 3)) : 0xC0u;
}

}  // namespace

// The pattern's own dots 1-3 run down the left column, 4-6 down the right one, 7 and 8 are the
// bottom row.
char32_t brailleOf(unsigned mask) {
  static constexpr int kDotBit[8] = {0, 3, 1, 4, 2, 5, 6, 7};
  unsigned pattern = 0;
  for (int i = 0; i < 8; ++i) {
    if (mask & (1u << i)) pattern |= 1u << kDotBit[i];
  }
  return static_cast<char32_t>(0x2800 + pattern);
}

namespace {

ArtCell halfBlockCell(const std::uint8_t* surface, int x0, int x1, int y0, int yMiddle, int y1) {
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

ArtCell artCellOf(const std::uint8_t* pixels, CellArea area, CellSymbols symbols, int row,
                  int column) {
  const DotGrid grid = dotGridOf(symbols);
  const int dotColumns = area.columns * grid.columns;
  const int dotRows = area.rows * grid.rows;
  const auto xOf = [&](int dot) { return dotStart(dot, dotColumns, PixelSurface::kWidth); };
  const auto yOf = [&](int dot) { return dotStart(dot, dotRows, PixelSurface::kHeight); };
  if (symbols == CellSymbols::HalfBlocks)
    return halfBlockCell(pixels, xOf(column * grid.columns), xOf((column + 1) * grid.columns),
                         yOf(row * grid.rows), yOf(row * grid.rows + 1),
                         yOf((row + 1) * grid.rows));

  // Each dot takes the colour that leads among its pixels; the cell takes one colour on the
  // ground: the trace with most dots, else the warn line, else an axis or text, and shows every
  // lit dot in it. Two colours as foreground and background would paint solid blocks.
  std::array<int, 16> dots{};
  unsigned mask = 0;
  for (int r = 0; r < grid.rows; ++r) {
    const int dy0 = yOf(row * grid.rows + r);
    const int dy1 = yOf(row * grid.rows + r + 1);
    for (int c = 0; c < grid.columns; ++c) {
      const int dx0 = xOf(column * grid.columns + c);
      const int dx1 = xOf(column * grid.columns + c + 1);
      std::array<int, 16> counts{};
      countColours(pixels, dx0, dx1, dy0, dy1, counts);
      const int lead = leadingColour(counts, 0);
      if (lead == 0) continue;
      ++dots[static_cast<std::size_t>(lead)];
      mask |= 1u << (r * grid.columns + c);
    }
  }
  ArtCell cell;
  if (mask == 0) return cell;
  cell.foreground = static_cast<std::uint8_t>(leadingColour(dots, 0));
  cell.c = brailleOf(mask);
  return cell;
}

// Whether a glyph is a letter or digit (a line of texts holds one at least; dots and strokes
// alone could be line art as well).
bool isLetterOrDigit(std::uint8_t code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 'a' && code <= 'z') || code >= 0x80;
}

}  // namespace

const char* nameOf(CellSymbols symbols) {
  switch (symbols) {
    case CellSymbols::Braille:
      return "braille";
    case CellSymbols::HalfBlocks:
      break;
  }
  return "half blocks";
}

DotGrid dotGridOf(CellSymbols symbols) {
  switch (symbols) {
    case CellSymbols::Braille:
      return {2, 4};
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
  return artCellOf(surface.pixels().data(), area, symbols, row, column);
}

void CellArt::startOver(const std::uint8_t* now, CellArea area, CellSymbols symbols) {
  const std::size_t count = static_cast<std::size_t>(area.rows * area.columns);
  area_ = area;
  symbols_ = symbols;
  pixels_.assign(now, now + PixelSurface::kWidth * PixelSurface::kHeight);
  residual_ = pixels_;
  // The cell whose pixel span holds each pixel row and column.
  const DotGrid grid = dotGridOf(symbols);
  rowOf_.assign(PixelSurface::kHeight, 0);
  columnOf_.assign(PixelSurface::kWidth, 0);
  for (int y = 0; y < PixelSurface::kHeight; ++y) {
    const int dot = y * area.rows * grid.rows / PixelSurface::kHeight;
    int row = dot / grid.rows;
    while (row + 1 < area.rows &&
           dotStart((row + 1) * grid.rows, area.rows * grid.rows, PixelSurface::kHeight) <= y)
      ++row;
    while (row > 0 && dotStart(row * grid.rows, area.rows * grid.rows, PixelSurface::kHeight) > y)
      --row;
    rowOf_[static_cast<std::size_t>(y)] = row;
  }
  for (int x = 0; x < PixelSurface::kWidth; ++x) {
    const int dot = x * area.columns * grid.columns / PixelSurface::kWidth;
    int column = dot / grid.columns;
    while (column + 1 < area.columns &&
           dotStart((column + 1) * grid.columns, area.columns * grid.columns,
                    PixelSurface::kWidth) <= x)
      ++column;
    while (column > 0 &&
           dotStart(column * grid.columns, area.columns * grid.columns, PixelSurface::kWidth) > x)
      --column;
    columnOf_[static_cast<std::size_t>(x)] = column;
  }
  red_.assign(PixelSurface::kHeight, RedRun{});
  for (int y = 0; y < PixelSurface::kHeight; ++y)
    countRed(now, y);
  texts_.scanAll(now);
  shown_.clear();
  changedGlyphs_.clear();
  placeTexts(changedGlyphs_);
  for (const int key : shown_)
    clearGlyph(texts_.glyphs().at(key));
  base_.assign(count, ArtCell{});
  for (int row = 0; row < area.rows; ++row) {
    for (int column = 0; column < area.columns; ++column) {
      base_[static_cast<std::size_t>(row * area.columns + column)] =
          artCellOf(residual_.data(), area, symbols, row, column);
    }
  }
  cells_.assign(count, ArtCell{});
}

void CellArt::clearGlyph(const SurfaceGlyph& glyph) {
  for (int r = 0; r < 8; ++r) {
    const std::uint8_t bits = platform::kFont8x8[glyph.code][static_cast<std::size_t>(r)];
    for (int i = 0; i < 8; ++i) {
      if (bits & (0x80 >> i)) {
        residual_[static_cast<std::size_t>(glyph.y + r) * PixelSurface::kWidth +
                  static_cast<std::size_t>(glyph.x + i)] = glyph.background;
      }
    }
  }
}

void CellArt::placeTexts(std::vector<int>& changedGlyphs) {
  std::set<int> before;
  before.swap(shown_);
  const std::size_t count = static_cast<std::size_t>(area_.rows * area_.columns);
  text_.assign(count, ArtCell{});
  isText_.assign(count, 0);
  // Lines: glyphs in one pixel row, each at most two blanks after the one before.
  struct Line {
    int row;
    int x;
    std::vector<const SurfaceGlyph*> glyphs;
  };
  std::vector<Line> lines;
  const auto& glyphs = texts_.glyphs();
  for (auto it = glyphs.begin(); it != glyphs.end();) {
    Line line{rowOf_[static_cast<std::size_t>(it->second.y + 4 < PixelSurface::kHeight
                                                  ? it->second.y + 4
                                                  : PixelSurface::kHeight - 1)],
              it->second.x,
              {&it->second}};
    auto next = std::next(it);
    while (next != glyphs.end() && next->second.y == line.glyphs.back()->y &&
           (next->second.x - line.glyphs.back()->x) % 8 == 0 &&
           next->second.x - line.glyphs.back()->x <= 24) {
      line.glyphs.push_back(&next->second);
      ++next;
    }
    it = next;
    bool letters = false;
    for (const SurfaceGlyph* g : line.glyphs)
      letters = letters || isLetterOrDigit(g->code);
    if (letters) lines.push_back(std::move(line));
  }
  // Two text rows of the surface in one cell row (the X axis's numbers and the status line at
  // 80 x 25): the upper one moves to the row above where that holds no text, else the lower one
  // to the row below, so both stay readable.
  std::map<int, std::set<int>> textRows;  // cell row: the pixel rows of its lines
  for (const Line& line : lines)
    textRows[line.row].insert(line.glyphs.front()->y);
  for (auto& [row, ys] : textRows) {
    if (ys.size() < 2 || *ys.rbegin() - *ys.begin() < 8) continue;
    const int upper = *ys.begin();
    const int lower = *ys.rbegin();
    int moveY = -1;
    int to = row;
    if (row > 0 && textRows.count(row - 1) == 0) {
      moveY = upper;
      to = row - 1;
    } else if (row + 1 < area_.rows && textRows.count(row + 1) == 0) {
      moveY = lower;
      to = row + 1;
    }
    if (moveY < 0) continue;
    for (Line& line : lines) {
      if (line.row == row && line.glyphs.front()->y == moveY) line.row = to;
    }
  }
  std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return a.row != b.row ? a.row < b.row : a.x < b.x;
  });
  // Each line from the cell of its first glyph, one character a cell. A glyph is narrower than a
  // cell at 80 x 25, so a line may reach the next one on its row: that one moves to the right,
  // a blank apart where a blank or more lay between them or they come from other pixel rows.
  std::vector<int> starts(lines.size());
  std::vector<int> gaps(lines.size(), 0);  // blanks the line keeps after the one before it
  int lastRow = -1;
  int lastEnd = 0;
  int lastY = 0;
  int lastEndX = 0;
  const auto lengthOf = [](const Line& line) {
    return (line.glyphs.back()->x - line.glyphs.front()->x) / 8 + 1;
  };
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    int start = columnOf_[static_cast<std::size_t>(line.x)];
    if (line.row == lastRow) {
      gaps[k] = line.glyphs.front()->y != lastY || line.x - lastEndX >= 8 ? 1 : 0;
      if (start < lastEnd + gaps[k]) start = lastEnd + gaps[k];
    }
    starts[k] = start;
    lastRow = line.row;
    lastEnd = start + lengthOf(line);
    lastY = line.glyphs.front()->y;
    lastEndX = line.glyphs.back()->x + 8;
  }
  // Lines pushed past the right edge (the legend's K1 to K8 at 80 x 25) move back left into
  // the blanks before them, so that every character stays.
  for (std::size_t k = lines.size(); k-- > 0;) {
    const bool lastOfRow = k + 1 == lines.size() || lines[k + 1].row != lines[k].row;
    const int limit = lastOfRow ? area_.columns : starts[k + 1] - gaps[k + 1];
    if (starts[k] + lengthOf(lines[k]) > limit) starts[k] = limit - lengthOf(lines[k]);
    if (starts[k] < 0) starts[k] = 0;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    const int start = starts[k];
    const SurfaceGlyph& first = *line.glyphs.front();
    for (const SurfaceGlyph* g : line.glyphs) {
      // A blank between two glyphs is a cell of the line too (it shows nothing).
      const int column = start + (g->x - first.x) / 8;
      if (column >= area_.columns) break;
      const std::size_t i = static_cast<std::size_t>(line.row * area_.columns + column);
      text_[i] = ArtCell{platform::cp437ToUnicode(g->code), g->colour, g->background};
      isText_[i] = 1;
      shown_.insert(g->y * PixelSurface::kWidth + g->x);
      if (g == line.glyphs.back()) break;
      const SurfaceGlyph* next = *(std::find(line.glyphs.begin(), line.glyphs.end(), g) + 1);
      for (int blank = 1; blank < (next->x - g->x) / 8 && column + blank < area_.columns; ++blank) {
        text_[i + static_cast<std::size_t>(blank)] = ArtCell{};
        isText_[i + static_cast<std::size_t>(blank)] = 2;
      }
    }
  }
  std::set_symmetric_difference(before.begin(), before.end(), shown_.begin(), shown_.end(),
                                std::back_inserter(changedGlyphs));
}

void CellArt::countRed(const std::uint8_t* now, int y) {
  RedRun run;
  const std::uint8_t* row = now + static_cast<std::size_t>(y) * PixelSurface::kWidth;
  for (int x = 0; x < PixelSurface::kWidth; ++x) {
    if ((row[x] & 15) != kWarnColour) continue;
    if (run.count == 0) run.first = x;
    run.last = x;
    ++run.count;
  }
  red_[static_cast<std::size_t>(y)] = run;
}

void CellArt::markCoveredWarnLines() {
  // A row of red longer than any text in red is a warn line.
  constexpr int kWarnLinePixels = 160;
  marks_.assign(cells_.size(), 0);
  if (symbols_ != CellSymbols::Braille) return;
  const DotGrid grid = dotGridOf(symbols_);
  const int dotRows = area_.rows * grid.rows;
  const auto blank = [&](int row, int column) {
    const std::size_t i = static_cast<std::size_t>(row * area_.columns + column);
    return isText_[i] != 1 && (base_[i].c == U' ' || base_[i].c == U'\u2800');
  };
  for (int y = 0; y < PixelSurface::kHeight; ++y) {
    const RedRun& run = red_[static_cast<std::size_t>(y)];
    if (run.count < kWarnLinePixels) continue;
    const int row = rowOf_[static_cast<std::size_t>(y)];
    // The line's dot row in its cell: the neighbour nearest to it takes the red edge.
    int dot = y * dotRows / PixelSurface::kHeight;
    while (dot + 1 < dotRows && dotStart(dot + 1, dotRows, PixelSurface::kHeight) <= y)
      ++dot;
    const bool upper = dot - row * grid.rows < grid.rows / 2;
    // The line's cells.
    const std::uint8_t* line = pixels_.data() + static_cast<std::size_t>(y) * PixelSurface::kWidth;
    for (int column = 0; column < area_.columns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row * area_.columns + column);
      const ArtCell& here = base_[i];
      if (isText_[i] == 1 || blank(row, column) || here.foreground == kWarnColour) continue;
      const int x0 =
          dotStart(column * grid.columns, area_.columns * grid.columns, PixelSurface::kWidth);
      const int x1 =
          dotStart((column + 1) * grid.columns, area_.columns * grid.columns, PixelSurface::kWidth);
      // The line is dashed: red anywhere in the cell's part of its row, or its row lit all
      // across (a trace lying on it).
      bool lit = x1 > x0, red = false;
      for (int x = x0; x < x1; ++x) {
        lit = lit && line[x] != 0;
        red = red || (line[x] & 15) == kWarnColour;
      }
      if (!lit && !red) continue;
      // Covered by a trace (or an axis): the line goes on in red at the edge of the cell beside
      // it, above or below, where that one is empty.
      bool marked = false;
      for (const int side : {upper ? -1 : 1, upper ? 1 : -1}) {
        const int beside = row + side;
        if (beside < 0 || beside >= area_.rows || !blank(beside, column)) continue;
        marks_[static_cast<std::size_t>(beside * area_.columns + column)] |= side < 0 ? 1 : 2;
        marked = true;
        break;
      }
      // In a band (the cell's dots off the line's own row lit, all but one at most) with
      // traces on either side too: the line stays in front, as on the surface, as its own dot
      // row in red in place of the band's dots. A thin trace keeps its cell.
      const int lineDot = dot - row * grid.rows;
      if (!marked && here.c >= U'\u2800' && here.c <= U'\u28FF' &&
          std::popcount(static_cast<unsigned>(here.c - U'\u2800') & ~brailleRowBits(lineDot)) >=
              kBandDots)
        marks_[i] |= static_cast<std::uint8_t>(4 << lineDot);
    }
  }
}

bool CellArt::isTextPixel(int x, int y) const {
  const int from = (y - 7 > 0 ? y - 7 : 0) * PixelSurface::kWidth;
  for (auto it = shown_.lower_bound(from); it != shown_.end() && *it / PixelSurface::kWidth <= y;
       ++it) {
    const SurfaceGlyph& g = texts_.glyphs().at(*it);
    if (x < g.x || x >= g.x + 8) continue;
    if (platform::kFont8x8[g.code][static_cast<std::size_t>(y - g.y)] & (0x80 >> (x - g.x)))
      return true;
  }
  return false;
}

void CellArt::render(const PixelSurface& surface, CellArea area, CellSymbols symbols, bool whole,
                     std::vector<int>& changed) {
  changed.clear();
  const std::uint8_t* now = surface.pixels().data();
  const bool fresh = whole || !(area == area_) || symbols != symbols_ || pixels_.empty();
  if (fresh) {
    startOver(now, area, symbols);
  } else {
    // The cells under every pixel that changed since the last frame (most frames change a few
    // trace points and the status line), and under every glyph found or lost.
    const std::size_t count = static_cast<std::size_t>(area.rows * area.columns);
    dirty_.assign(count, 0);
    changedGlyphs_.clear();
    rowsToClear_.clear();
    rowChanges_.clear();
    bool any = false;
    for (int y = 0; y < PixelSurface::kHeight; ++y) {
      const std::size_t offset = static_cast<std::size_t>(y) * PixelSurface::kWidth;
      if (std::memcmp(now + offset, pixels_.data() + offset, PixelSurface::kWidth) == 0) continue;
      // The changed span, eight pixels at a time from either end.
      const std::uint8_t* a = now + offset;
      const std::uint8_t* b = pixels_.data() + offset;
      int x0 = 0;
      while (x0 + 8 <= PixelSurface::kWidth && std::memcmp(a + x0, b + x0, 8) == 0)
        x0 += 8;
      int x1 = PixelSurface::kWidth - 1;
      while (x1 >= 8 && std::memcmp(a + x1 - 7, b + x1 - 7, 8) == 0)
        x1 -= 8;
      while (a[x0] == b[x0])
        ++x0;
      while (a[x1] == b[x1])
        --x1;
      const int rowStart = rowOf_[static_cast<std::size_t>(y)] * area.columns;
      for (int x = x0; x <= x1; ++x) {
        if (a[x] != b[x])
          dirty_[static_cast<std::size_t>(rowStart + columnOf_[static_cast<std::size_t>(x)])] = 1;
      }
      std::memcpy(pixels_.data() + offset, now + offset, PixelSurface::kWidth);
      countRed(now, y);
      rowChanges_.push_back({y, x0, x1});
      rowsToClear_.push_back(y);
      any = true;
    }
    if (!any) return;
    texts_.rowsChanged(now, rowChanges_, changedGlyphs_);
    if (!changedGlyphs_.empty()) placeTexts(changedGlyphs_);
    for (const int key : changedGlyphs_) {
      const int gx = key % PixelSurface::kWidth;
      const int gy = key / PixelSurface::kWidth;
      for (int y = gy; y < gy + 8; ++y) {
        rowsToClear_.push_back(y);
        for (int x = gx; x < gx + 8; ++x) {
          dirty_[static_cast<std::size_t>(rowOf_[static_cast<std::size_t>(y)] * area.columns +
                                          columnOf_[static_cast<std::size_t>(x)])] = 1;
        }
      }
    }
    // The pixels the art is made of: the surface's, without those of recognised glyphs.
    std::sort(rowsToClear_.begin(), rowsToClear_.end());
    rowsToClear_.erase(std::unique(rowsToClear_.begin(), rowsToClear_.end()), rowsToClear_.end());
    for (const int y : rowsToClear_) {
      const std::size_t offset = static_cast<std::size_t>(y) * PixelSurface::kWidth;
      std::memcpy(residual_.data() + offset, pixels_.data() + offset, PixelSurface::kWidth);
    }
    for (const int y : rowsToClear_) {
      const int from = (y - 7 > 0 ? y - 7 : 0) * PixelSurface::kWidth;
      for (auto it = shown_.lower_bound(from);
           it != shown_.end() && *it / PixelSurface::kWidth <= y; ++it) {
        const SurfaceGlyph& g = texts_.glyphs().at(*it);
        const std::uint8_t bits = platform::kFont8x8[g.code][static_cast<std::size_t>(y - g.y)];
        for (int i = 0; i < 8; ++i) {
          if (bits & (0x80 >> i))
            residual_[static_cast<std::size_t>(y) * PixelSurface::kWidth +
                      static_cast<std::size_t>(g.x + i)] = g.background;
        }
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!dirty_[i]) continue;
      const int row = static_cast<int>(i) / area.columns;
      const int column = static_cast<int>(i) % area.columns;
      base_[i] = artCellOf(residual_.data(), area, symbols, row, column);
    }
  }
  markCoveredWarnLines();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    // A character of a text in its own colours wins its cell (a line through it goes on
    // beside it); a blank between two characters shows the art under it, or the red edge of
    // a warn line covered beside it.
    ArtCell cell = isText_[i] == 1 ? text_[i] : base_[i];
    if (isText_[i] != 1 && marks_[i] != 0) {
      // Braille dots 7 and 8 are the bottom row (bits 6 and 7), dots 1 and 4 the top one; a
      // line through the cell itself lights its own dot row r (bits 2r and 2r + 1).
      unsigned mask = ((marks_[i] & 1) ? 0xC0u : 0u) | ((marks_[i] & 2) ? 0x03u : 0u);
      for (int r = 0; r < 4; ++r)
        mask |= (marks_[i] & (4 << r)) ? 3u << (2 * r) : 0u;
      cell = ArtCell{brailleOf(mask), static_cast<std::uint8_t>(kWarnColour), 0};
    }
    if (!fresh && cell == cells_[i]) continue;
    cells_[i] = cell;
    changed.push_back(static_cast<int>(i));
  }
}

}  // namespace hosts
