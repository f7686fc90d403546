// A picture in character cells that a feature lays out itself for a monitor of cells (the
// viewer's texts as rows of characters and its plot in dots), in place of the 640 x 480 surface.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The cells a host's monitor has for such a picture; 0 x 0 where it shows the surface only.
struct CellPane {
  int columns = 0;
  int rows = 0;
  bool any() const { return columns > 0 && rows > 0; }
  friend constexpr bool operator==(const CellPane&, const CellPane&) = default;
};

// Each cell of a picture holds 2 x 4 dots.
inline constexpr int kCellDotsAcross = 2;
inline constexpr int kCellDotsDown = 4;

// A cell: a character (Unicode) in `colour`, or with `c` 0 its lit dots in `colour`, bit
// (row * 2 + column) the dot of row 0 ... 3 from the top and column 0 or 1 from the left.
// A cell has one colour, on the monitor's ground.
struct PictureCell {
  char32_t c = U' ';
  std::uint8_t dots = 0;
  std::uint8_t colour = 7;  // one of the 16 VGA colours
  friend constexpr bool operator==(const PictureCell&, const PictureCell&) = default;
};

struct CellPicture {
  int columns = 0;
  int rows = 0;
  std::vector<PictureCell> cells;  // row by row

  void resize(int c, int r) {
    columns = c;
    rows = r;
    cells.assign(static_cast<std::size_t>(c) * static_cast<std::size_t>(r), PictureCell{});
  }
  PictureCell& at(int row, int column) {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)];
  }
  const PictureCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)];
  }
};

}  // namespace platform
