// Line art of the 640 x 480 surface in character cells: every lit pixel lights a dot of a
// block symbol (braille or half blocks) in the colour that leads its cell.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "hosts/terminal/surface_texts.h"
#include "platform/pixel_surface.h"

namespace hosts {

// The symbols a cell is drawn with, finest first; each splits the cell into a grid of dots.
// Braille is finer than sextants and quadrants and in every font with UTF-8 box drawing; no
// terminal tells which of those its font has, so only braille and the half blocks of the
// kernel's console are kept.
enum class CellSymbols {
  Braille,     // 2 x 4 dots, U+2800 to U+28FF
  HalfBlocks,  // 1 x 2 with a colour for each half: the upper half block over its background
};

// "braille", "half blocks".
const char* nameOf(CellSymbols symbols);

struct DotGrid {
  int columns = 1;
  int rows = 2;
};
DotGrid dotGridOf(CellSymbols symbols);

// The cells the surface covers at the top left of a terminal of `rows` x `columns`, keeping
// the monitor's 4:3 with cells twice as high as wide, and never more dots than the surface has
// pixels for.
struct CellArea {
  int rows = 0;
  int columns = 0;
  friend constexpr bool operator==(const CellArea&, const CellArea&) = default;
};
CellArea surfaceArea(int rows, int columns, DotGrid grid = {});

// The braille character of the dots `mask`: bit (2 r + c) the dot of row r (0 top) and
// column c (0 left).
char32_t brailleOf(unsigned mask);

struct ArtCell {
  char32_t c = U' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend constexpr bool operator==(const ArtCell&, const ArtCell&) = default;
};

// One cell, on black: a dot is lit when any of its pixels is not black, and each lit dot takes
// the colour that leads among its pixels: the colours of traces before the warn lines' red,
// before grey and white. The cell shows its lit dots in one colour on the ground: the trace
// with most dots, else the warn line, else the axis or text, so that a trace crossing a warn
// line or an axis keeps its colour and two traces never paint a block in two colours. Half
// blocks give each half its own colour by the same rule.
ArtCell artCell(const platform::PixelSurface& surface, CellArea area, CellSymbols symbols, int row,
                int column);

// The cells of a surface kept from frame to frame: texts drawn with the font show as their
// characters in their own colours (each line from the cell of its first glyph, two text rows of
// the surface that meet in one cell row on rows of their own), everything else as line art; only
// cells whose pixels changed since the last frame are worked out again, and the caller learns
// which cells changed.
class CellArt {
 public:
  // Works the cells out for `surface` at `area`; all of them when `whole` or the area or the
  // symbols changed. `changed` receives the indices (row * columns + column) of the cells that
  // differ from the last frame (every cell after a whole frame).
  void render(const platform::PixelSurface& surface, CellArea area, CellSymbols symbols, bool whole,
              std::vector<int>& changed);
  const ArtCell& cell(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * area_.columns + column)];
  }
  CellArea area() const { return area_; }
  // Whether the cell shows a character of a recognised text (a blank between two shows art).
  bool isText(int row, int column) const {
    return isText_[static_cast<std::size_t>(row * area_.columns + column)] == 1;
  }
  const SurfaceTexts& texts() const { return texts_; }
  // Whether pixel (x, y) belongs to a glyph shown as a character (a glyph found where no line
  // of letters or digits holds it stays line art).
  bool isTextPixel(int x, int y) const;
  // Whether the glyph at position y * 640 + x shows as a character.
  bool isShownGlyph(int key) const { return shown_.count(key) != 0; }

 private:
  void startOver(const std::uint8_t* now, CellArea area, CellSymbols symbols);
  void clearGlyph(const SurfaceGlyph& glyph);
  // Places the lines of recognised texts; the positions of glyphs whose place in a line came or
  // went are added to `changedGlyphs`.
  void placeTexts(std::vector<int>& changedGlyphs);

  CellArea area_;
  CellSymbols symbols_ = CellSymbols::Braille;
  std::vector<ArtCell> cells_;          // what the last frame showed
  std::vector<ArtCell> base_;           // the line art of the pixels that are no text
  std::vector<ArtCell> text_;           // the characters of recognised texts
  std::vector<std::uint8_t> isText_;    // per cell: 1 a character, 2 a blank of a text, 0 art
  std::vector<std::uint8_t> pixels_;    // the surface of the last frame
  std::vector<std::uint8_t> residual_;  // the same without the pixels of recognised glyphs
  SurfaceTexts texts_;
  std::set<int> shown_;              // positions of the glyphs shown as characters
  std::vector<std::uint8_t> dirty_;  // per cell: its pixels changed
  std::vector<int> changedGlyphs_;   // positions of glyphs found or lost in this frame
  std::vector<int> rowsToClear_;     // pixel rows whose residual is taken anew
  std::vector<SurfaceTexts::RowChange> rowChanges_;  // the pixel rows changed in this frame
  std::vector<int> rowOf_;                           // per pixel row: the cell row that covers it
  std::vector<int> columnOf_;  // per pixel column: the cell column that covers it
  // Per pixel row: its red pixels, the first and the last (a warn line has hundreds).
  struct RedRun {
    int count = 0;
    int first = 0;
    int last = 0;
  };
  std::vector<RedRun> red_;
  void countRed(const std::uint8_t* now, int y);
  // Per cell: the edge dots a covered warn line leaves in red beside it (1 bottom, 2 top), or
  // from 4 on the dot row (4 << r) of one through a band with traces on either side too.
  std::vector<std::uint8_t> marks_;
  void markCoveredWarnLines();
};

}  // namespace hosts
