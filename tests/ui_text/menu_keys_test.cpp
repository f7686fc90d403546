// The menus as drawn stand for the command key table: every red letter on a menu is the letter
// of a table row and sits in that row's word, each menu item stands under its own head, and
// every key of the table shows on one of the menus or in the frame.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "diagram/diagram_frame.h"
#include "diagram/surface_checks.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "records/command_keys.h"
#include "records/run_state.h"
#include "records/settings.h"
#include "support/machine_fixture.h"
#include "ui_text/frame_menus.h"
#include "ui_text/graphics_menus.h"

namespace {

// One character of a menu as drawn and whether it is a key letter's red (4, or 12 in a line
// of its own colours).
struct DrawnChar {
  char c;
  bool red;
};
using DrawnLine = std::vector<DrawnChar>;

// A key letter as the menus show it: the letter and the whole word around it.
struct ShownKey {
  char letter;  // lower case
  std::string word;
  auto operator<=>(const ShownKey&) const = default;
};

bool isRed(int colour) {
  return colour == 4 || colour == 12;
}

// The words of a line with a red letter in them. A word is a run of letters; a word with two
// red letters, or a red mark that is no letter, is a fault of its own.
std::vector<ShownKey> keysOf(const DrawnLine& line, const std::string& where) {
  std::vector<ShownKey> keys;
  std::size_t i = 0;
  while (i < line.size()) {
    if (std::isalpha(static_cast<unsigned char>(line[i].c)) == 0) {
      EXPECT_FALSE(line[i].red) << where << ": a red '" << line[i].c << "' that is no letter";
      ++i;
      continue;
    }
    std::string word;
    std::vector<char> reds;
    for (; i < line.size() && std::isalpha(static_cast<unsigned char>(line[i].c)) != 0; ++i) {
      word += line[i].c;
      if (line[i].red) reds.push_back(line[i].c);
    }
    if (reds.empty()) continue;
    EXPECT_EQ(reds.size(), 1u) << where << ": " << word;
    keys.push_back({static_cast<char>(std::tolower(static_cast<unsigned char>(reds[0]))), word});
  }
  return keys;
}

// The row of the table for a shown key: its letter's row, whose screen name is the word.
const CommandKey* rowOf(const ShownKey& shown) {
  for (const CommandKey& k : commandKeys()) {
    if (k.letter == shown.letter) return std::string(k.item) == shown.word ? &k : nullptr;
  }
  return nullptr;
}

// The head a menu item stands under in the table: the last MenuHead before it.
const CommandKey* headOf(const CommandKey& item) {
  const CommandKey* head = nullptr;
  for (const CommandKey& k : commandKeys()) {
    if (&k == &item) return head;
    if (k.place == KeyPlace::MenuHead) head = &k;
  }
  return nullptr;
}

const CommandKey& rowWithLetter(char letter) {
  for (const CommandKey& k : commandKeys()) {
    if (k.letter == letter) return k;
  }
  ADD_FAILURE() << "no row for " << letter;
  return commandKeys()[0];
}

DrawnLine textRow(int row) {
  DrawnLine line;
  for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
    const platform::TextCell& cell = platform::machine().screen.cell(column, row);
    line.push_back({static_cast<char>(cell.code), isRed(cell.foreground)});
  }
  return line;
}

// A line of the graphics surface's 8 x 8 text at y, on white, read glyph by glyph.
DrawnLine surfaceRow(int y) {
  DrawnLine line;
  for (int x = 0; x + 8 <= 640; x += 8) {
    DrawnChar found{' ', false};
    for (int colour : {0, 4, 7, 12}) {
      for (char c = '!'; c <= '~'; ++c) {
        if (diagram_checks::textAt(x, y, std::string(1, c), colour, 15)) found = {c, isRed(colour)};
      }
    }
    line.push_back(found);
  }
  return line;
}

class MenuKeysTest : public testing_support::MachineTest {
 protected:
  // The keys the lines show, each checked against the table; a pull-down of `head` holds only
  // items of that head, in the table's order.
  void collect(const std::vector<DrawnLine>& lines, const std::string& where, char head = 0) {
    const CommandKey* last = nullptr;
    for (const DrawnLine& line : lines) {
      for (const ShownKey& shown : keysOf(line, where)) {
        const CommandKey* row = rowOf(shown);
        ASSERT_NE(row, nullptr) << where << ": the red " << shown.letter << " of \"" << shown.word
                                << "\" is no row of the command key table";
        if (head != 0) {
          EXPECT_EQ(row->place, KeyPlace::MenuItem) << where << ": " << shown.word;
          EXPECT_EQ(headOf(*row), &rowWithLetter(head)) << where << ": " << shown.word;
          EXPECT_TRUE(last == nullptr || last < row)
              << where << ": " << shown.word << " out of the table's order";
          last = row;
        } else {
          EXPECT_NE(row->place, KeyPlace::Frame) << where << ": " << shown.word;
        }
        shown_.insert(row);
      }
    }
  }
  std::vector<DrawnLine> textRows(int from, int to) {
    std::vector<DrawnLine> lines;
    for (int row = from; row <= to; ++row)
      lines.push_back(textRow(row));
    return lines;
  }
  std::set<const CommandKey*> shown_;
};

TEST_F(MenuKeysTest, EveryRedLetterIsItsRowAndEveryRowShows) {
  setDefaults();
  // The text frame and its bar, idle and with a run on.
  drawFrame();
  drawMenuBar();
  collect(textRows(1, 1), "text bar");
  RunState = "ON";
  drawMenuBar();
  collect(textRows(1, 1), "text bar with a run");
  RunState = "OFF";
  // The pull-downs, each under its head.
  showFileMenu();
  collect(textRows(2, 7), "Datei menu", 'd');
  drawFrame();
  showStartMenu();
  collect(textRows(2, 5), "Start menu", 's');
  drawFrame();
  showDisplayMenu();
  collect(textRows(2, 5), "Anzeige menu", 'a');
  // The frame's key stands in its bottom line as the table names it.
  drawFrame();
  for (const CommandKey& k : commandKeys()) {
    if (k.place != KeyPlace::Frame) continue;
    EXPECT_NE(testing_support::rowText(25).find(std::string(k.item)), std::string::npos) << k.item;
    shown_.insert(&k);
  }

  for (const CommandKey& k : commandKeys()) {
    EXPECT_TRUE(shown_.contains(&k))
        << "Alt-" << k.letter << " (" << k.item << ") shows on no text menu";
  }
}

TEST_F(MenuKeysTest, TheGraphicsMenusShowOnlyRowsOfTheTable) {
  setDefaults();
  settings.displayMode = "D";
  drawDiagramFrame();
  drawGraphicsMenuBar();
  collect({surfaceRow(3)}, "graphics bar");
  EXPECT_EQ(shown_.size(), 5u);  // Datei, Option, Start, Analog, Info
  RunState = "ON";
  drawGraphicsMenuBar();
  collect({surfaceRow(3)}, "graphics bar with a run");
  RunState = "OFF";
  drawGraphicsMenuBar();
  shown_.clear();
  showGraphicsStartMenu();
  collect({surfaceRow(15), surfaceRow(27)}, "graphics Start menu", 's');
  EXPECT_EQ(shown_, (std::set<const CommandKey*>{&rowWithLetter('e'), &rowWithLetter('w')}));
}

}  // namespace
