// The view in character cells: text rows laid out for the pane, the plot drawn in its dots by
// the picture's own drawing and each cell given one colour.
#include "app/view/view_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/view/canvas.h"
#include "app/view/view_drawing.h"
#include "app/view/view_keys.h"
#include "app/view/view_style.h"
#include "platform/cp437.h"

using platform::operator""_cp;

namespace app::view {

namespace {

constexpr int kHeaderRows = 3;  // the object, the span, the Y axis's name and the cursors' marks
// A channel's value takes this many cells with the blank after it ("K1 1.2345 ").
constexpr int kValueCells = 10;
// A trace more than a cell high in a dot column is a band there: a warn line it covers shows.
constexpr int kBandDots = platform::kCellDotsDown;

// Where the rows go in a pane.
struct CellRows {
  std::vector<std::string> readout;  // the readout's first row, wrapped to the pane
  int perRow = 8;                    // values in a row
  int valueRows = 1;                 // rows of one block of values
  int plotRows = 1;
  int axisRow() const { return kHeaderRows + plotRows; }
  int ticksRow() const { return axisRow() + 1; }
  int readoutRow() const { return ticksRow() + 1; }
};

// `text` in rows no wider than `width`, broken at blanks (a word wider than a row is cut).
std::vector<std::string> wrapped(const std::string& text, int width) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (!row.empty() && static_cast<int>(row.size() + 1 + word.size()) > width) {
      rows.push_back(row);
      row.clear();
    }
    if (!row.empty()) row += ' ';
    row += word;
    at = end + 1;
  }
  rows.push_back(row);
  for (std::string& r : rows) {
    if (static_cast<int>(r.size()) > width) r.resize(static_cast<std::size_t>(width));
  }
  return rows;
}

// The pieces in rows no wider than `width`, as many to a row as fit (a piece wider than a row
// broken at its blanks).
std::vector<std::string> wrappedPieces(const std::vector<std::string>& pieces, int width) {
  std::vector<std::string> rows;
  for (const std::string& piece : pieces) {
    if (!rows.empty() && static_cast<int>(rows.back().size() + 1 + piece.size()) <= width) {
      rows.back() += " " + piece;
      continue;
    }
    for (const std::string& part : wrapped(piece, width))
      rows.push_back(part);
  }
  if (rows.empty()) rows.emplace_back();
  return rows;
}

CellRows rowsOf(const ViewData& d, const ViewState& v, platform::CellPane pane) {
  CellRows rows;
  rows.readout = wrappedPieces(readoutPieces(d, v, cellPlotColumns(pane)), pane.columns);
  const int channels = std::max(d.rec.channels, 1);
  rows.perRow = std::clamp((pane.columns + 1) / kValueCells, 1, channels);
  rows.valueRows = (channels + rows.perRow - 1) / rows.perRow;
  const int readout =
      static_cast<int>(rows.readout.size()) + rows.valueRows * (v.hasSecond() ? 3 : 1);
  // Under the plot: the time axis, its labels, the readout, the message and the key line.
  rows.plotRows = std::max(1, pane.rows - kHeaderRows - 2 - readout - 2);
  return rows;
}

// Puts the CP437 `text` from (row, column) on in `colour`, cut at the pane's edge.
void put(platform::CellPicture& p, int row, int column, std::string_view text,
         std::uint8_t colour) {
  if (row < 0 || row >= p.rows) return;
  for (const char ch : text) {
    if (column >= p.columns) break;
    if (column >= 0)
      p.at(row, column) = {platform::cp437ToUnicode(static_cast<unsigned char>(ch)), 0, colour};
    ++column;
  }
}

void putChar(platform::CellPicture& p, int row, int column, char32_t c, std::uint8_t colour) {
  if (row >= 0 && row < p.rows && column >= 0 && column < p.columns)
    p.at(row, column) = {c, 0, colour};
}

std::string format(const char* pattern, auto... values) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// The dots of the plot: per channel the lit dots of each cell and how many dots it lights in
// each dot column (a line one or a few, a band many); the cursors' dots.
struct PlotDots {
  int cellsAcross = 0;
  int cellsDown = 0;
  std::array<std::vector<std::uint8_t>, 8> masks;
  std::array<std::vector<int>, 8> height;  // per dot column
  std::array<std::vector<int>, 8> top;     // per dot column: the highest lit dot, the lowest
  std::array<std::vector<int>, 8> bottom;
  std::vector<std::uint8_t> first;   // the cursor's line
  std::vector<std::uint8_t> second;  // the second cursor's
};

// The lit dots of each plot cell of `c` (every dot not 0).
void takeMasks(const Canvas& c, const Layout& l, const PlotDots& dots,
               std::vector<std::uint8_t>& masks) {
  masks.assign(static_cast<std::size_t>(dots.cellsAcross * dots.cellsDown), 0);
  for (int y = l.top; y <= l.bottom; ++y) {
    const int row = (y - l.top) / platform::kCellDotsDown;
    const int r = (y - l.top) % platform::kCellDotsDown;
    for (int x = l.left; x <= l.right; ++x) {
      if (c.at(x, y) == 0) continue;
      const int column = (x - l.left) / platform::kCellDotsAcross;
      const int k = (x - l.left) % platform::kCellDotsAcross;
      masks[static_cast<std::size_t>(row * dots.cellsAcross + column)] |=
          static_cast<std::uint8_t>(1u << (r * platform::kCellDotsAcross + k));
    }
  }
}

PlotDots plotDots(const ViewData& d, const ViewState& v, const YRange& r, const Layout& l) {
  PlotDots dots;
  dots.cellsAcross = l.columns() / platform::kCellDotsAcross;
  dots.cellsDown = (l.bottom - l.top + 1) / platform::kCellDotsDown;
  Canvas c(l.width, l.height);
  for (int ch = 0; ch < std::min(d.rec.channels, 8); ++ch) {
    if (!v.shown[static_cast<std::size_t>(ch)]) continue;
    c.clear(0);
    if (r.zoomed) {
      c.clipTop = l.top;
      c.clipBottom = l.bottom;
    }
    drawTraces(d, v, r, l, c, ch);
    c.clipTop = 0;
    c.clipBottom = 1 << 30;
    takeMasks(c, l, dots, dots.masks[static_cast<std::size_t>(ch)]);
    std::vector<int>& height = dots.height[static_cast<std::size_t>(ch)];
    std::vector<int>& top = dots.top[static_cast<std::size_t>(ch)];
    std::vector<int>& bottom = dots.bottom[static_cast<std::size_t>(ch)];
    height.assign(static_cast<std::size_t>(l.columns()), 0);
    top.assign(static_cast<std::size_t>(l.columns()), INT_MAX);
    bottom.assign(static_cast<std::size_t>(l.columns()), -1);
    for (int x = l.left; x <= l.right; ++x) {
      const auto k = static_cast<std::size_t>(x - l.left);
      for (int y = l.top; y <= l.bottom; ++y) {
        if (c.at(x, y) == 0) continue;
        ++height[k];
        top[k] = std::min(top[k], y);
        bottom[k] = std::max(bottom[k], y);
      }
    }
  }
  c.clear(0);
  drawCursorLine(l, v.cursor, 1, c);
  takeMasks(c, l, dots, dots.first);
  c.clear(0);
  if (v.hasSecond()) {
    const int second = columnOf(v, l.columns(), d.rec.times[std::min(v.second, d.rec.size() - 1)]);
    if (second >= 0 && second < l.columns()) drawCursorLine(l, second, 1, c);
  }
  takeMasks(c, l, dots, dots.second);
  return dots;
}

// The plot's cells: one colour each, on the ground.
void putPlot(const ViewData& d, const ViewState& v, const YRange& r, const Layout& l,
             platform::CellPicture& p) {
  const PlotDots dots = plotDots(d, v, r, l);
  // The dot rows of the warn lines: each cell row's mask of them.
  std::vector<std::uint8_t> warn(static_cast<std::size_t>(dots.cellsDown), 0);
  for (const double level : {d.style.warnMin, d.style.warnMax}) {
    if (level < r.bottom || level > r.top) continue;
    const int y = yOf(l, r, level) - l.top;
    if (y < 0 || y > l.bottom - l.top) continue;
    warn[static_cast<std::size_t>(y / platform::kCellDotsDown)] |=
        static_cast<std::uint8_t>(3u << (2 * (y % platform::kCellDotsDown)));
  }
  const int leftCell = l.left / platform::kCellDotsAcross;
  const int topCell = l.top / platform::kCellDotsDown;
  for (int row = 0; row < dots.cellsDown; ++row) {
    const std::uint8_t line = warn[static_cast<std::size_t>(row)];
    for (int column = 0; column < dots.cellsAcross; ++column) {
      const auto k = static_cast<std::size_t>(row * dots.cellsAcross + column);
      const auto x = static_cast<std::size_t>(column * platform::kCellDotsAcross);
      // The thinnest trace here: of the channels with dots in the cell, the one that lights
      // fewest dots in its dot columns (the first of equals, drawn on top in the picture).
      // On a warn line's row the line stands in front as in the picture, dashed: a trace that
      // crosses the cell's row keeps its cell, a thin one along the line or beside it shows in
      // every third cell, and a band over it (all dots of the cell) gives way.
      int best = -1;
      int bestHeight = INT_MAX;
      bool crossing = false;
      const int cellTop = l.top + row * platform::kCellDotsDown;
      const int cellBottom = cellTop + platform::kCellDotsDown - 1;
      for (int ch = 0; ch < std::min(d.rec.channels, 8); ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        if (dots.masks[c].empty() || dots.masks[c][k] == 0) continue;
        const int h = std::max(dots.height[c][x], dots.height[c][x + 1]);
        if (line != 0) {
          const bool crosses = dots.masks[c][k] != 0xFF &&
                               std::min(dots.top[c][x], dots.top[c][x + 1]) < cellTop &&
                               std::max(dots.bottom[c][x], dots.bottom[c][x + 1]) > cellBottom;
          if (!crosses && h > kBandDots) continue;
          if (crossing && !crosses) continue;
          if (crosses && !crossing) {
            crossing = true;
            bestHeight = INT_MAX;
          }
        }
        if (h < bestHeight) {
          best = ch;
          bestHeight = h;
        }
      }
      if (line != 0 && !crossing && column % 3 != 2) best = -1;
      platform::PictureCell cell{};
      if (best >= 0) {
        cell = {0, dots.masks[static_cast<std::size_t>(best)][k],
                d.style.colours[static_cast<std::size_t>(best)]};
      } else if (line != 0) {
        cell = {0, line, d.style.warnColour};
      } else if (dots.first[k] != 0) {
        cell = {0, dots.first[k], kGrey};
      } else if (dots.second[k] != 0) {
        cell = {0, dots.second[k], kDark};
      }
      if (cell.dots == 0) cell = platform::PictureCell{};
      p.at(topCell + row, leftCell + column) = cell;
    }
  }
}

std::string numberText(double v, int decimals) {
  return format("%.*f", decimals, v);
}

void putYAxis(const ViewData& d, const YRange& r, const Layout& l, platform::CellPicture& p) {
  const int axis = kAxisCells - 1;
  const int top = l.top / platform::kCellDotsDown;
  const int bottom = l.bottom / platform::kCellDotsDown;
  for (int row = top; row <= bottom; ++row)
    putChar(p, row, axis, U'\u2502', kWhite);
  put(p, top - 1, 0, d.style.yLabel, kWhite);
  const YStep step = yStepOf(r);
  int lastRow = -1;
  for (std::int64_t k = static_cast<std::int64_t>(std::ceil(r.bottom / step.size - 1e-9));
       k * step.size <= r.top * (1 + 1e-9) + 1e-12; ++k) {
    const double value = static_cast<double>(k) * step.size;
    const int row = yOf(l, r, value) / platform::kCellDotsDown;
    if (row < top || row > bottom || row == lastRow) continue;
    lastRow = row;
    putChar(p, row, axis, U'\u2524', kWhite);
    std::string text = numberText(std::abs(value) < step.size / 2 ? 0.0 : value, step.decimals);
    if (static_cast<int>(text.size()) > axis) text.resize(static_cast<std::size_t>(axis));
    put(p, row, axis - static_cast<int>(text.size()), text, kWhite);
  }
}

void putTimeAxis(const ViewData& d, const ViewState& v, const Layout& l, const CellRows& rows,
                 platform::CellPicture& p) {
  const int row = rows.axisRow();
  putChar(p, row, kAxisCells - 1, U'\u2514', kWhite);
  for (int column = kAxisCells; column < p.columns; ++column)
    putChar(p, row, column, U'\u2500', kWhite);
  int free = 0;  // the first cell of the labels' row no label holds yet
  for (const TimeTick& tick : timeTicks(d, v, l)) {
    const int column = tick.x / platform::kCellDotsAcross;
    putChar(p, row, column, U'\u252C', kWhite);
    const int width = static_cast<int>(tick.text.size());
    const int start = std::clamp(column - width / 2, 0, p.columns - width);
    if (start < free) continue;
    put(p, rows.ticksRow(), start, tick.text, kWhite);
    free = start + width + 1;
  }
  // Where a segment starts (a time went back), the axis is broken.
  for (const std::size_t first : segmentStartsInView(d, v))
    putChar(p, row,
            (l.left + columnOf(v, l.columns(), d.rec.times[first])) / platform::kCellDotsAcross,
            U'\u2248', kWhite);
  // Where the offset changes within the view, the row over the plot says so: the offset before
  // at the plot's left, each new one from its column on (the cursors' marks go over them).
  const std::vector<OffsetSpan> changes = offsetChangesInView(d, v);
  if (changes.empty()) return;
  const int over = l.top / platform::kCellDotsDown - 1;
  put(p, over, kAxisCells, offsetText(d.rec.offsetAt(sampleFrom(d.rec, v.from))), kGrey);
  for (const OffsetSpan& change : changes) {
    const std::string text = offsetText(change.minutes);
    const int column =
        (l.left + columnOf(v, l.columns(), d.rec.times[change.first])) / platform::kCellDotsAcross;
    putChar(p, row, column, U'\u253C', kGrey);
    put(p, over, std::clamp(column, 0, p.columns - static_cast<int>(text.size())), text, kGrey);
  }
}

void putHeader(const ViewData& d, const ViewState& v, const Layout& l, platform::CellPicture& p) {
  const int channels = std::min(d.rec.channels, 8);
  const int names = p.columns - 3 * channels;  // "K1 K2 ..." at the right, as in the picture
  // Named first: clang 14 crashes on the literal cast to a string in place.
  constexpr std::string_view label = "Meßobjekt: "_cp;
  std::string object(label);
  object += d.style.objectName;
  if (static_cast<int>(object.size()) > names - 1)
    object.resize(static_cast<std::size_t>(std::max(0, names - 1)));
  put(p, 0, 0, object, kWhite);
  for (int ch = 0; ch < channels; ++ch)
    put(p, 0, names + 3 * ch, format("K%d", ch + 1), channelColour(d, v, ch));
  put(p, 1, 0, spanText(d, v), kGrey);
  // The cursors' marks over the plot.
  const int marks = l.top / platform::kCellDotsDown - 1;
  if (v.hasSecond()) {
    const int second = columnOf(v, l.columns(), d.rec.times[std::min(v.second, d.rec.size() - 1)]);
    if (second >= 0 && second < l.columns())
      putChar(p, marks, (l.left + second) / platform::kCellDotsAcross, U'\u25BC', kGrey);
  }
  const bool excursion = v.pinned < d.rec.size() && v.atExcursion;
  putChar(p, marks, (l.left + v.cursor) / platform::kCellDotsAcross, U'\u25BC',
          excursion ? kRed : kWhite);
}

// A block of values, `perRow` to a row in cells of kValueCells: named "K1 " in the first
// block, right-aligned under its values in the others. Returns the row after it.
int putValues(const ViewData& d, const ViewState& v, const CellRows& rows, int row, bool named,
              platform::CellPicture& p, const auto& textOf) {
  for (int ch = 0; ch < std::min(d.rec.channels, 8); ++ch) {
    std::string text = textOf(ch);
    if (named) {
      text = format("K%d ", ch + 1) + text;
    } else if (text.size() < kValueCells - 1) {
      text.insert(0, kValueCells - 1 - text.size(), ' ');
    }
    put(p, row + ch / rows.perRow, kValueCells * (ch % rows.perRow), text, channelColour(d, v, ch));
  }
  return row + rows.valueRows;
}

void putReadout(const ViewData& d, const ViewState& v, const Layout& l, const CellRows& rows,
                platform::CellPicture& p) {
  const ViewRecording& rec = d.rec;
  int row = rows.readoutRow();
  for (const std::string& text : rows.readout)
    put(p, row++, 0, text, kWhite);
  const std::size_t i = cursorSample(d, v, l.columns());
  row = putValues(d, v, rows, row, true, p, [&](int ch) { return valueText(rec.value(i, ch)); });
  if (!v.hasSecond()) return;
  const std::size_t j = std::min(v.second, rec.size() - 1);
  row = putValues(d, v, rows, row, false, p, [&](int ch) { return valueText(rec.value(j, ch)); });
  putValues(d, v, rows, row, false, p, [&](int ch) { return differenceText(rec, i, j, ch); });
}

void putKeyLine(platform::CellPicture& p) {
  const int row = p.rows - 1;
  int column = 0;
  for (const ViewCommand& k : viewCommands()) {
    if (k.lineKeys.empty()) continue;
    if (column > 0) ++column;
    put(p, row, column, k.lineKeys, kRed);
    column += static_cast<int>(k.lineKeys.size());
    if (!k.lineDoes.empty()) {
      put(p, row, column + 1, k.lineDoes, kWhite);
      column += 1 + static_cast<int>(k.lineDoes.size());
    }
  }
}

// A panel of text rows over the cells from (top, left) to (bottom, right): blank, its rows in
// as many columns side by side as they need.
void putPanel(int top, int left, int bottom, int right, const std::vector<std::string>& rows,
              platform::CellPicture& p) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column)
      putChar(p, row, column, U' ', kWhite);
  }
  const int height = bottom - top + 1;
  if (height <= 0 || rows.empty()) return;
  std::size_t widest = 0;
  for (const std::string& row : rows)
    widest = std::max(widest, row.size());
  const int parts = (static_cast<int>(rows.size()) + height - 1) / height;
  const int width = std::max(1, (right - left + 1) / parts);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const int part = static_cast<int>(k) / height;
    std::string text = rows[k];
    const int room = part + 1 < parts ? width - 1 : right - left + 1 - part * width;
    if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
    put(p, top + static_cast<int>(k) % height, left + part * width, text, kWhite);
  }
}

// The help: every key and mouse action, its words wrapped beside its keys, in as few columns
// side by side as hold them all over the whole pane (its title on top where there is room).
constexpr int kKeyCells = 7;

std::vector<std::string> helpBlock(std::string_view keys, std::string_view does, int width) {
  std::vector<std::string> rows;
  std::string prefix(kKeyCells, ' ');
  if (static_cast<int>(keys.size()) < kKeyCells) {
    prefix.replace(0, keys.size(), keys);
  } else if (static_cast<int>(keys.size() + 1 + does.size()) <= width) {
    rows.push_back(std::string(keys) + " " + std::string(does));
    return rows;
  } else {
    rows.emplace_back(keys);
  }
  for (const std::string& part : wrapped(std::string(does), width - kKeyCells)) {
    rows.push_back(prefix + part);
    prefix.assign(kKeyCells, ' ');
  }
  return rows;
}

// Places the blocks in `parts` columns of `width` from row `top` to the pane's bottom: false
// where they do not all fit (those that do are put when `draw` is set).
bool placeHelp(const std::vector<std::vector<std::string>>& blocks, int parts, int width, int top,
               bool draw, platform::CellPicture& p) {
  int part = 0, row = top;
  for (const std::vector<std::string>& block : blocks) {
    if (row + static_cast<int>(block.size()) > p.rows) {
      ++part;
      row = top;
    }
    if (part >= parts || row + static_cast<int>(block.size()) > p.rows) return false;
    if (draw) {
      for (const std::string& text : block)
        put(p, row++, part * (width + 1), text, kWhite);
    } else {
      row += static_cast<int>(block.size());
    }
  }
  return true;
}

void putHelp(platform::CellPicture& p) {
  for (int row = 0; row < p.rows; ++row) {
    for (int column = 0; column < p.columns; ++column)
      putChar(p, row, column, U' ', kWhite);
  }
  const auto blocksOf = [](int width) {
    std::vector<std::vector<std::string>> blocks;
    for (const ViewCommand& k : viewCommands())
      blocks.push_back(helpBlock(k.keys, k.does, width));
    for (const ViewPointerAction& a : viewPointerActions())
      blocks.push_back(helpBlock(a.what, a.does, width));
    return blocks;
  };
  constexpr int kNarrowest = 36;
  int parts = 1;
  for (; (p.columns + 1) / parts - 1 >= kNarrowest; ++parts) {
    const int width = (p.columns + 1) / parts - 1;
    const std::vector<std::vector<std::string>> blocks = blocksOf(width);
    for (const int top : {1, 0}) {
      if (!placeHelp(blocks, parts, width, top, false, p)) continue;
      if (top == 1) put(p, 0, 0, "Tasten und Maus der Ansicht"_cp, kWhite);
      placeHelp(blocks, parts, width, top, true, p);
      return;
    }
  }
  // Too many for the pane: as many as the narrowest columns hold.
  parts = std::max(1, parts - 1);
  const int width = (p.columns + 1) / parts - 1;
  placeHelp(blocksOf(width), parts, width, 0, true, p);
}

}  // namespace

int cellPlotColumns(platform::CellPane pane) {
  return std::max(1, pane.columns - kAxisCells) * platform::kCellDotsAcross;
}

int rescaledColumn(int column, int from, int to) {
  if (from <= 0 || to <= 0) return 0;
  return std::clamp(static_cast<int>((2 * static_cast<long long>(column) + 1) * to / (2 * from)), 0,
                    to - 1);
}

Layout cellLayoutOf(const ViewData& d, const ViewState& v, platform::CellPane pane) {
  const CellRows rows = rowsOf(d, v, pane);
  Layout l;
  l.width = pane.columns * platform::kCellDotsAcross;
  l.height = pane.rows * platform::kCellDotsDown;
  l.left = kAxisCells * platform::kCellDotsAcross;
  l.right = l.left + cellPlotColumns(pane) - 1;
  l.top = kHeaderRows * platform::kCellDotsDown;
  l.bottom = l.top + rows.plotRows * platform::kCellDotsDown - 1;
  l.charWidth = platform::kCellDotsAcross;
  return l;
}

void drawCellView(const ViewData& d, const ViewState& v, platform::CellPane pane,
                  platform::CellPicture& p) {
  p.resize(pane.columns, pane.rows);
  const CellRows rows = rowsOf(d, v, pane);
  const Layout l = cellLayoutOf(d, v, pane);
  const YRange r = yRangeOf(d, v);
  putYAxis(d, r, l, p);
  putTimeAxis(d, v, l, rows, p);
  putHeader(d, v, l, p);
  putPlot(d, v, r, l, p);
  putReadout(d, v, l, rows, p);
  const int top = l.top / platform::kCellDotsDown;
  if (v.panel == ViewState::Panel::Statistics)
    putPanel(top, kAxisCells, top + rows.plotRows - 1, p.columns - 1,
             statisticsRows(d, v, l.columns()), p);
  if (v.typing) {
    put(p, p.rows - 2, 0, "Zeit (HH:MM[:SS] oder TT.MM.JJJJ HH:MM[:SS]): " + v.typed + "_", kWhite);
  } else if (!v.message.empty()) {
    put(p, p.rows - 2, 0, v.message, kWhite);
  }
  putKeyLine(p);
  if (v.panel == ViewState::Panel::Help) putHelp(p);
}

}  // namespace app::view
