// The text screen's console rules: wrap, scroll, control characters and colours.
#include "platform/text_screen.h"

namespace platform {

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
  ++generation_;
}

void TextScreen::scrollUp() {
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
  for (char c : text)
    writeChar(c);
}

void TextScreen::lineEnd() {
  column_ = 1;
  nextRow();
  ++generation_;
}

}  // namespace platform
