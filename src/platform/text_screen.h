// The 80 x 25 colour text screen: the video memory that the console writes and presenters read.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

struct TextCell {
  std::uint8_t code = ' ';      // CP437 character
  std::uint8_t foreground = 7;  // 0 to 15
  std::uint8_t background = 0;  // 0 to 7
  friend constexpr bool operator==(const TextCell&, const TextCell&) = default;
  constexpr std::uint8_t attribute() const {
    return static_cast<std::uint8_t>(background * 16 + foreground);
  }
};

// The console's rules live here once: writing wraps from column 80 to the next row and scrolls
// past the end of row 25; character 7 rings (nothing is stored), 8 moves left without erasing
// (not past column 1), 10 moves down a row, 13 goes to column 1; every other code is stored
// and shown as its glyph. Only the low three bits of a background colour count.
class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextScreen() { reset(); }

  // Zero start: blank in light grey on black, cursor at (1, 1).
  void reset();

  void clear();                      // fills with blanks in the current colours, cursor to (1, 1)
  void gotoXY(int column, int row);  // outside the screen: ignored, as the console does
  void setForeground(int colour) { foreground_ = static_cast<std::uint8_t>(colour & 0x0F); }
  void setBackground(int colour) { background_ = static_cast<std::uint8_t>(colour & 0x07); }
  void write(std::string_view text);
  void writeChar(char c);
  void lineEnd();  // cursor to column 1 of the next row, scrolling in row 25

  const TextCell& cell(int column, int row) const { return cells_[index(column, row)]; }
  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Raised by every change of a cell or of the cursor, so presenters redraw only after one.
  std::uint64_t generation() const { return generation_; }
  // Raised by every change of a cell in row `row` (1-25), so presenters redraw only the rows
  // that changed.
  std::uint64_t rowGeneration(int row) const { return rowGenerations_[row - 1]; }
  // Raised once per ring of the bell (character 7).
  std::uint64_t bells() const { return bells_; }

 private:
  static constexpr int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  void scrollUp();
  void nextRow();
  void touchAllRows();

  std::array<TextCell, kColumns * kRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
  std::uint64_t generation_ = 0;
  std::array<std::uint64_t, kRows> rowGenerations_{};
  std::uint64_t bells_ = 0;
};

}  // namespace platform
