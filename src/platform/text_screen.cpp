// The text screen's console rules: wrap, scroll, control characters and colours.
#include "platform/text_screen.h"

namespace platform {

// Keeps a grid of cells and a cursor counted from 1, applying the console rules as characters
// arrive. write stores runs of plain characters itself and hands control codes to writeChar; both
// go down through nextRow, which scrolls in the last row. Cells take the colours current when
// stored, so reset sets the colours before clear fills with them.
void TextScreen::reset() {
  foreground_ = 7;
  background_ = 0;
  bells_ = 0;
  clear();
}

void TextScreen::clear() {
  for (TextCell& c : cells_)
    c = TextCell{' ', foreground_, background_};
  column_ = 1;
  row_ = 1;
  ++generation_;
  touchAllRows();
}

void TextScreen::touchAllRows() {
  for (std::uint64_t& g : rowGenerations_)
    ++g;
}

void TextScreen::gotoXY(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
  // Only the cursor moved, so no row count is raised.
  ++generation_;
}

void TextScreen::scrollUp() {
  // Ascending order matters: each cell is read from the row below before that row is overwritten.
  for (int i = 0; i < kColumns * (kRows - 1); ++i)
    cells_[i] = cells_[i + kColumns];
  for (int i = kColumns * (kRows - 1); i < kColumns * kRows; ++i) {
    cells_[i] = TextCell{' ', foreground_, background_};
  }
  touchAllRows();
}

void TextScreen::nextRow() {
  if (row_ == kRows) {
    scrollUp();
  } else {
    ++row_;
  }
}

void TextScreen::writeChar(char c) {
  const auto code = static_cast<unsigned char>(c);
  switch (code) {
    case 7:
      ++bells_;
      break;
    case 8:
      if (column_ > 1) --column_;
      break;
    case 10:
      nextRow();
      break;
    case 13:
      column_ = 1;
      break;
    default:
      cells_[index(column_, row_)] = TextCell{code, foreground_, background_};
      ++rowGenerations_[row_ - 1];
      // The wrap comes with the character in column 80, not with the next one, so writing at (80,
      // 25) scrolls at once.
      if (column_ == kColumns) {
        column_ = 1;
        nextRow();
      } else {
        ++column_;
      }
      break;
  }
  ++generation_;
}

void TextScreen::write(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code == 7 || code == 8 || code == 10 || code == 13) {
      writeChar(text[i++]);
      continue;
    }
    // A run of plain characters up to the row's end goes in at once, with the counts raised
    // as writeChar raises them for each.
    TextCell* cell = &cells_[index(column_, row_)];
    // Column 78 leaves room for 3. Room is at least 1 and the first character is known to be
    // plain, so each pass advances.
    const int room = kColumns - column_ + 1;
    int n = 0;
    for (; n < room && i < text.size(); ++n, ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == 7 || c == 8 || c == 10 || c == 13) break;
      cell[n] = TextCell{c, foreground_, background_};
    }
    // Must come before nextRow, which may change row_ and so credit the wrong row.
    rowGenerations_[row_ - 1] += static_cast<std::uint64_t>(n);
    generation_ += static_cast<std::uint64_t>(n);
    column_ += n;
    if (column_ > kColumns) {
      column_ = 1;
      nextRow();
    }
  }
}

void TextScreen::lineEnd() {
  column_ = 1;
  nextRow();
  ++generation_;
}

}  // namespace platform
