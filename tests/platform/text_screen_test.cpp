// The text screen's console rules.
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "support/machine_fixture.h"

namespace {

using platform::TextScreen;
using testing_support::MachineTest;

TEST(TextScreen, EightyCharactersWrapToTheNextRowWithoutScrolling) {
  TextScreen s;
  s.write("top");
  s.gotoXY(1, 1);
  s.write(std::string(80, 'x'));
  // The wrap happens with the 80th character itself, not with the one after it.
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.cursorRow(), 2);
  EXPECT_EQ(s.cell(80, 1).code, 'x');
  // Had the screen scrolled, the row of "x" would have left row 1.
  EXPECT_EQ(s.cell(1, 2).code, ' ');
}

TEST(TextScreen, WritingPastRow25ScrollsUp) {
  TextScreen s;
  s.gotoXY(1, 1);
  s.write("first");
  s.gotoXY(1, 25);
  s.write("last");
  s.gotoXY(80, 25);
  s.write("!");  // the 80th column of row 25: the screen moves up one row
  // The text written in row 25 is now in row 24, and the cursor stays in the emptied bottom row.
  EXPECT_EQ(s.cell(1, 24).code, 'l');
  EXPECT_EQ(s.cell(80, 24).code, '!');
  EXPECT_EQ(s.cell(1, 1).code, ' ');  // "first" has gone off the top
  EXPECT_EQ(s.cell(1, 25).code, ' ');
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.cursorColumn(), 1);
}

TEST(TextScreen, LineEndInRow25Scrolls) {
  TextScreen s;
  s.gotoXY(5, 25);
  s.write("x");
  s.lineEnd();
  EXPECT_EQ(s.cell(5, 24).code, 'x');
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.cursorColumn(), 1);
}

TEST(TextScreen, BackspaceMovesLeftWithoutErasingAndStopsAtColumnOne) {
  TextScreen s;
  s.gotoXY(1, 3);
  // The cursor goes from column 1 to 3 and back to 2, where the "b" must still stand.
  s.write("ab\x08");
  EXPECT_EQ(s.cursorColumn(), 2);
  EXPECT_EQ(s.cell(2, 3).code, 'b');
  // Three steps from column 2: the first reaches column 1 and the other two must have no effect.
  s.write("\x08\x08\x08");
  EXPECT_EQ(s.cursorColumn(), 1);
  // A separate write, because a hex escape swallows all hex digits after it: "\x08c" would be a
  // single character.
  s.write("c");
  EXPECT_EQ(s.cell(1, 3).code, 'c');
}

TEST(TextScreen, CarriageReturnGoesToColumnOneOfTheRow) {
  TextScreen s;
  s.gotoXY(30, 7);
  s.write("abc\r");
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.cursorRow(), 7);
}

TEST(TextScreen, OtherControlCodesAreStoredAsGlyphs) {
  TextScreen s;
  s.gotoXY(1, 1);
  s.write("\x1b\x01");
  EXPECT_EQ(s.cell(1, 1).code, 0x1B);
  EXPECT_EQ(s.cell(2, 1).code, 0x01);
  // Both codes took a cell and moved the cursor on, unlike backspace and carriage return.
  EXPECT_EQ(s.cursorColumn(), 3);
}

TEST(TextScreen, OnlyTheLowThreeBitsOfTheBackgroundCount) {
  TextScreen s;
  s.setBackground(13);
  s.setForeground(10);
  s.gotoXY(1, 1);
  s.write("m");
  // 13 is binary 1101, and its low three bits give 5. The foreground keeps all of 10, so the
  // attribute is 5 x 16 + 10 = 0x5A.
  EXPECT_EQ(s.cell(1, 1).background, 5);
  EXPECT_EQ(s.cell(1, 1).foreground, 10);
  EXPECT_EQ(s.cell(1, 1).attribute(), 0x5A);
}

TEST(TextScreen, ClearFillsWithTheCurrentBackgroundAndHomesTheCursor) {
  TextScreen s;
  s.setBackground(1);
  s.gotoXY(10, 10);
  s.clear();
  EXPECT_EQ(s.cell(80, 25).background, 1);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.cursorRow(), 1);
}

TEST(TextScreen, AWriteRaisesTheGenerationOfItsRowOnlyAndAScrollOrClearThatOfEveryRow) {
  TextScreen screen;
  std::uint64_t before[TextScreen::kRows];
  // Takes a new baseline; rows count from 1 and the array from 0.
  const auto keep = [&] {
    for (int row = 1; row <= TextScreen::kRows; ++row)
      before[row - 1] = screen.rowGeneration(row);
  };
  // Lists the rows whose generation differs from the baseline, each followed by a blank, as in "5
  // 6 ".
  const auto raised = [&] {
    std::string rows;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      if (screen.rowGeneration(row) != before[row - 1]) rows += std::to_string(row) + " ";
    }
    return rows;
  };
  keep();
  screen.gotoXY(79, 5);
  EXPECT_EQ(raised(), "") << "a cursor move changes no cell";
  screen.write("abc");  // wraps into row 6
  EXPECT_EQ(raised(), "5 6 ");
  keep();
  // The bell and the carriage return change no cell, so no row may count as changed.
  screen.writeChar(7);
  screen.writeChar(13);
  EXPECT_EQ(raised(), "");
  screen.gotoXY(1, 25);
  screen.lineEnd();
  // All 25 rows are listed: nine entries of two characters and sixteen of three, 66 in all.
  EXPECT_EQ(raised().size(), std::string("1 2 3 4 5 6 7 8 9 ").size() + 16u * 3u);
  keep();
  screen.clear();
  EXPECT_EQ(raised().size(), std::string("1 2 3 4 5 6 7 8 9 ").size() + 16u * 3u);
}

TEST(TextScreen, GotoOutsideTheScreenIsIgnored) {
  TextScreen s;
  s.gotoXY(5, 6);
  // A bad column or row rejects the whole move: the valid half of the pair is not taken over
  // either.
  s.gotoXY(81, 1);
  s.gotoXY(1, 26);
  s.gotoXY(0, 3);
  EXPECT_EQ(s.cursorColumn(), 5);
  EXPECT_EQ(s.cursorRow(), 6);
}

// A text written at once leaves the cells, the cursor and every count as its characters
// written one by one do: runs that end at the row's end, in row 25, at control characters.
TEST(TextScreen, AWholeTextEqualsItsCharactersOneByOne) {
  struct Case {
    int column, row;
    std::string text;
  };
  // The 200 "x" from column 70 of row 25 fill 11 cells, then 80 and 80, and leave 29, so a single
  // write scrolls three times before its line end.
  const Case cases[] = {
      {1, 1, "Kanal 1: 1.2345 V"},
      {75, 3, "ueber das Zeilenende hinaus"},
      {70, 25, std::string(200, 'x') + "\r\nnach dem Rollen"},
      {1, 24, "a\ab\bc\rd\ne" + std::string(80, '=') + "\x01\x1B\xDB"},
      {80, 25, "z"},
      {75, 2,
       "abcde\a"
       "f"},  // a run that stops in column 80
      {5, 5, ""},
  };
  for (const Case& c : cases) {
    TextScreen whole;
    TextScreen single;
    // Both screens start from the same state, so any later difference comes from the way the text
    // was written.
    for (TextScreen* s : {&whole, &single}) {
      s->setForeground(14);
      s->setBackground(1);
      s->gotoXY(3, 25);
      s->write("unten");  // something for a scroll to move
      s->gotoXY(c.column, c.row);
    }
    whole.write(c.text);
    for (char ch : c.text)
      single.writeChar(ch);
    // Adds the text to the message of any failure in this round.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(whole.cursorColumn(), single.cursorColumn());
    EXPECT_EQ(whole.cursorRow(), single.cursorRow());
    // The counts must match too, so a run written at once has to raise the generation by as much
    // as its single characters would.
    EXPECT_EQ(whole.generation(), single.generation());
    EXPECT_EQ(whole.bells(), single.bells());
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      EXPECT_EQ(whole.rowGeneration(row), single.rowGeneration(row)) << row;
      for (int column = 1; column <= TextScreen::kColumns; ++column)
        ASSERT_EQ(whole.cell(column, row), single.cell(column, row)) << column << ", " << row;
    }
  }
}

class ReadLineTest : public MachineTest {};

TEST_F(ReadLineTest, EchoesAndEditsWithBackspace) {
  gotoXY(43, 5);
  // All keys are queued before readLine() starts, which then takes them up to the enter key.
  testing_support::typeText("abX");
  testing_support::pushKeys("backspace c enter");
  platform::BoundedText<255> line;
  readLine(line);
  EXPECT_EQ(line, "abc");
  // The "c" stands where the "X" was echoed, and the cell after it is blank.
  EXPECT_EQ(testing_support::screenText(43, 5, 4), "abc ");
  EXPECT_EQ(machine().screen.cursorColumn(), 1);
  EXPECT_EQ(machine().screen.cursorRow(), 6);
}

TEST_F(ReadLineTest, BackspaceOnAnEmptyLineAndExtendedKeysDoNothing) {
  gotoXY(10, 3);
  testing_support::pushKeys("backspace f1 alt-x up");
  // The second character is a control code. write() would store it as a glyph, but readLine()
  // leaves it out, so the size below is 1.
  testing_support::typeText("ä\x01");
  testing_support::pushKeys("enter");
  platform::BoundedText<255> line;
  readLine(line);
  EXPECT_EQ(line.size(), 1u);
  EXPECT_EQ(static_cast<unsigned char>(line[0]), 0x84);  // CP437 ä
  // The echo is still in the starting column, so the backspace on the empty line did not move the
  // cursor.
  EXPECT_EQ(machine().screen.cell(10, 3).code, 0x84);
}

TEST_F(ReadLineTest, KeepsAtMost255Characters) {
  // The 45 characters beyond the limit are dropped, and the enter key after them must still end
  // the line.
  testing_support::typeText(std::string(300, 'z'));
  testing_support::pushKeys("enter");
  platform::BoundedText<255> line;
  readLine(line);
  EXPECT_EQ(line.size(), 255u);
}

}  // namespace
