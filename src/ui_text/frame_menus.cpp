// The text frame, the menu bar and the pull-down menus on the text console.
#include "ui_text/frame_menus.h"

#include <string_view>

#include "platform/bounded_text.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "records/run_state.h"
#include "records/settings.h"
#include "ui_text/graphics_menus.h"

using platform::operator""_cp;

namespace {

// Menus: black on light grey, the Alt letter in red.
constexpr int kMenuBackground = 7;
constexpr int kMenuText = 0;
constexpr int kMenuKey = 4;

// A frame row is 79 characters: column 80 is never written, so nothing in row 25 reaches the
// screen's last cell and the console never scrolls.
using FrameRow = platform::BoundedText<79>;

void appendRepeated(FrameRow& row, char c, int count) {
  for (int i = 0; i < count; ++i)
    row.append(c);
}

// One frame row as a single write at column 1.
void writeFrameRow(int row, const FrameRow& text) {
  gotoXY(1, row);
  writeText(text);
}

}  // namespace

void setFrameColours() {
  setTextColour(kFrameText);
  setTextBackground(kFrameBackground);
}

namespace {

// A menu line whose Alt letter stands in red between two black parts.
void writeKeyedLine(int column, int row, std::string_view before, char key,
                    std::string_view after) {
  gotoXY(column, row);
  setTextColour(kMenuText);
  writeText(before);
  setTextColour(kMenuKey);
  writeChar(key);
  setTextColour(kMenuText);
  writeText(after);
}

void writeMenuLine(int column, int row, std::string_view text) {
  gotoXY(column, row);
  setTextColour(kMenuText);
  writeText(text);
}

}  // namespace

void drawStopItem() {
  setTextBackground(kMenuBackground);
  gotoXY(18, 1);
  setTextColour(kMenuText);
  writeChar('S');
  setTextColour(kMenuKey);
  writeChar('t');
  setTextColour(kMenuText);
  writeText("op  ");
}

void drawFrame() {
  setFrameColours();
  const char horizontal = "═"_cp[0];

  FrameRow top("╔"_cp);
  appendRepeated(top, horizontal, 77);
  top.append("╗"_cp);
  writeFrameRow(2, top);

  FrameRow banner("║           Orvenka "_cp);
  banner.append(versionText);
  appendRepeated(banner, ' ', 78 - static_cast<int>(banner.size()));
  banner.append("║"_cp);
  writeFrameRow(3, banner);

  FrameRow divider("╠"_cp);
  appendRepeated(divider, horizontal, 77);
  divider.append("╣"_cp);
  writeFrameRow(4, divider);

  FrameRow inside("║"_cp);
  appendRepeated(inside, ' ', 77);
  inside.append("║"_cp);
  for (int row = 5; row <= 24; ++row)
    writeFrameRow(row, inside);

  FrameRow bottom("╚═ Alt-X = ENDE "_cp);
  appendRepeated(bottom, horizontal, 62);
  bottom.append("╝"_cp);
  writeFrameRow(25, bottom);
}

void drawMenuBar() {
  if (settings.displayMode == "D") {
    drawGraphicsMenuBar();
    return;
  }
  // 80 blanks turn the whole row light grey; the cursor wraps to row 2, which does not scroll.
  gotoXY(1, 1);
  setTextBackground(kMenuBackground);
  writeText("                                                                                ");
  gotoXY(3, 1);
  setTextColour(kMenuKey);
  writeChar('D');
  setTextColour(kMenuText);
  writeText("atei  ");
  setTextColour(kMenuKey);
  writeChar('O');
  setTextColour(kMenuText);
  writeText("ption  ");
  setTextColour(kMenuKey);
  writeChar('S');
  setTextColour(kMenuText);
  writeText("tart  ");
  setTextColour(kMenuKey);
  writeChar('A');
  setTextColour(kMenuText);
  writeText("nzeige  ");
  setTextColour(kMenuKey);
  writeChar('I');
  setTextColour(kMenuText);
  writeText("nfo  ");
  if (runStartingOrOn()) drawStopItem();
  setFrameColours();
}

namespace {

// One line of a pull-down menu: BEFORE, the Alt letter KEY in red, AFTER, black on light grey;
// a border line has no key. A line of its own colours is drawn by `special` at its place.
struct MenuLine {
  std::string_view before;
  char key = 0;
  std::string_view after = {};
  void (*special)(int column, int row) = nullptr;
};

// Analog stands in white with its key letter n in light red, between black borders.
void writeAnalogLine(int column, int row) {
  gotoXY(column, row);
  setTextColour(kMenuText);
  writeText("│"_cp);
  setTextColour(15);
  writeChar('A');
  setTextColour(12);
  writeChar('n');
  setTextColour(15);
  writeText("alog  ");
  setTextColour(kMenuText);
  writeText("│"_cp);
}

constexpr MenuLine kFileMenu[] = {
    {"┌─────────┐"_cp}, {"│S"_cp, 'p', "eichern│"_cp}, {"│"_cp, 'L', "aden    │"_cp},
    {"├─────────┤"_cp}, {"│"_cp, 'B', "eenden  │"_cp}, {"└─────────┘"_cp},
};
constexpr MenuLine kDisplayMenu[] = {
    {"┌────────┐"_cp},
    {"│Dia"_cp, 'g', "ramm│"_cp},
    {{}, 0, {}, writeAnalogLine},
    {"└────────┘"_cp},
};
constexpr MenuLine kStartMenu[] = {
    {"┌──────┐"_cp},
    {"│N"_cp, 'e', "u   │"_cp},
    {"│"_cp, 'W', "eiter│"_cp},
    {"└──────┘"_cp},
};

// A pull-down menu's LINES from COLUMN, ROW 2 down, then the frame's colours again; the menu
// is open.
template <std::size_t N>
void showPullDown(int column, const MenuLine (&lines)[N]) {
  setTextBackground(kMenuBackground);
  setTextColour(kMenuText);
  int row = 2;
  for (const MenuLine& line : lines) {
    if (line.special != nullptr) {
      line.special(column, row);
    } else if (line.key != 0) {
      writeKeyedLine(column, row, line.before, line.key, line.after);
    } else {
      writeMenuLine(column, row, line.before);
    }
    ++row;
  }
  setFrameColours();
  submenuOpen = true;
}

}  // namespace

void showFileMenu() {
  drawFrame();
  showPullDown(2, kFileMenu);
}

void showDisplayMenu() {
  showPullDown(24, kDisplayMenu);
}

void showStartMenu() {
  if (settings.displayMode == "D") {
    showGraphicsStartMenu();
    return;
  }
  showPullDown(17, kStartMenu);
}

void showSaveNotice() {
  drawFrame();
  // Over the frame's separator line, in the frame colours.
  gotoXY(70, 4);
  writeText("Speichern");
  submenuOpen = true;
}

void showLoadPlaceholder() {
  drawFrame();
  gotoXY(70, 4);
  writeText("  Laden  ");
  submenuOpen = true;
}
