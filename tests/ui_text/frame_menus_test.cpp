// The text frame, the menu bar and the pull-down menus: golden screens, colours, submenuOpen.
#include <gtest/gtest.h>

#include <string>

#include "core/key_dispatch.h"
#include "core/main_loop.h"
#include "platform/console.h"
#include "records/settings.h"
#include "support/machine_fixture.h"
#include "ui_text/frame_menus.h"
#include "ui_text/golden_screen.h"
#include "ui_text/info_screen.h"

namespace {

using testing_support::expectGoldenScreen;
using testing_support::MachineTest;
using testing_support::screenText;

// Checks the text frame, the menu bar and the pull-down menus, either by calling the drawing
// functions directly or by sending keys through readKey() and dispatchKey(). SetUp runs
// startMainLoop(), so a test begins on the start screen. Whole screens are compared with golden
// files, while the table-driven tests look at single cells, the colours in force and submenuOpen.
// Several of those tables run their cases on one screen without a reset, so state left by one case
// is still there for the next unless the loop sets it again.
class FrameMenusTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    startMainLoop();
  }
  // Reads and dispatches every key queued, as the main loop does one per turn.
  void dispatchQueued(std::string_view keys) {
    testing_support::pushKeys(keys);
    while (!machine().keys.empty()) {
      readKey();
      dispatchKey();
    }
  }
  // A mark inside the frame: gone once the frame has been redrawn.
  void markInside() {
    // The cell must lie outside the Anzeige and Start menus: a menu drawn across it would erase
    // the mark and look like a redrawn frame.
    gotoXY(40, 12);
    writeText("#");
  }
  bool markGone() { return screenText(40, 12, 1) == " "; }
};

// Nothing runs between SetUp and the comparison, so this golden holds exactly what startMainLoop()
// leaves on the screen. This is also the test that writes the file when goldens are updated.
TEST_F(FrameMenusTest, StartScreen) {
  expectGoldenScreen("start_screen");
}

// Each screen drawn from zero start on the start screen, compared with its golden files.
struct GoldenCase {
  // Serves as the file name and as the test's name, so it must be unique in the list and hold
  // nothing but letters, digits and underscores.
  const char* golden;
  void (*draw)();
};

// GoogleTest finds this overload by the argument's type and prints the golden's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.golden;
}

class MenuScreenTest : public FrameMenusTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(MenuScreenTest, MatchesItsGoldenScreen) {
  GetParam().draw();
  expectGoldenScreen(GetParam().golden);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MenuScreenTest,
    ::testing::Values(
        GoldenCase{"datei_menu", showFileMenu}, GoldenCase{"start_menu", showStartMenu},
        // The Anzeige menu, drawn later, covers the Start menu's right edge in column 24.
        GoldenCase{"start_and_anzeige_menus",
                   [] {
                     showStartMenu();
                     showDisplayMenu();
                   }},
        GoldenCase{"load_placeholder", showLoadPlaceholder},
        GoldenCase{"menu_bar_stop",
                   [] {
                     // The bar picks its item from RunState while drawing, so the state has to be
                     // set first.
                     RunState = "ON";
                     drawMenuBar();
                   }},
        GoldenCase{"info_screen", showInfoScreen}),
    [](const ::testing::TestParamInfo<GoldenCase>& named) {
      return std::string(named.param.golden);
    });

// Esc after each menu (and after a menu over another) leaves the start screen as it was.
class EscAfterMenuTest : public FrameMenusTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(EscAfterMenuTest, RestoresTheEmptyFrame) {
  dispatchQueued(GetParam());
  // false keeps an update run from overwriting the start screen's golden with whatever is left
  // after Esc; that file belongs to the StartScreen test.
  expectGoldenScreen("start_screen", false);
}

INSTANTIATE_TEST_SUITE_P(Keys, EscAfterMenuTest,
                         ::testing::Values("alt-d esc", "alt-s esc", "alt-a esc", "alt-s alt-a esc",
                                           "alt-l esc", "alt-i alt-d esc esc"),
                         [](const ::testing::TestParamInfo<const char*>& named) {
                           std::string name = named.param;
                           for (char& c : name) {
                             // GoogleTest rejects blanks and hyphens in test names: "alt-s alt-a
                             // esc" becomes "alt_s_alt_a_esc".
                             if (c == ' ' || c == '-') c = '_';
                           }
                           return name;
                         });

TEST_F(FrameMenusTest, RunItemReadsStopWhileARunStartsOrIsOn) {
  struct Case {
    const char* runState;
    const char* item;
    int redColumn;
  };
  // "START" and "ON" give Stop; the other states, the empty one included, give Start. The red
  // letter is the S of Start in column 18 but the t of Stop in column 19. Both items are padded to
  // seven columns, so Stop fully covers a Start drawn before it.
  const Case cases[] = {
      {"", "Start  ", 18},     {"START", "Stop   ", 19},  {"ON", "Stop   ", 19},
      {"STOP", "Start  ", 18}, {"WEITER", "Start  ", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runState);
    RunState = c.runState;
    drawMenuBar();
    EXPECT_EQ(screenText(18, 1, 7), c.item);
    for (int column = 18; column <= 24; ++column) {
      const platform::TextCell& cell = machine().screen.cell(column, 1);
      EXPECT_EQ(cell.background, 7) << column;
      EXPECT_EQ(cell.foreground, column == c.redColumn ? 4 : 0) << column;
    }
  }
}

TEST_F(FrameMenusTest, EveryOperationLeavesTheFrameColours) {
  struct Case {
    const char* name;
    void (*draw)();
  };
  const Case cases[] = {
      {"drawFrame", drawFrame},
      {"drawMenuBar", drawMenuBar},
      {"drawMenuBar with Stop",
       [] {
         RunState = "START";
         drawMenuBar();
       }},
      {"showFileMenu", showFileMenu},
      {"showDisplayMenu", showDisplayMenu},
      {"showStartMenu", showStartMenu},
      {"showLoadPlaceholder", showLoadPlaceholder},
      {"showInfoScreen", showInfoScreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The "drawMenuBar with Stop" case leaves "START" behind, which would otherwise carry over
    // into the cases after it.
    RunState.clear();
    // Start from colours that differ from the expected ones, so an operation that sets no colours
    // at all fails too.
    setTextColour(3);
    setTextBackground(1);
    c.draw();
    EXPECT_EQ(machine().screen.foreground(), 10);
    // A background has three bits: 13 is binary 1101, and its low three bits, 101, give 5.
    EXPECT_EQ(machine().screen.background(), 13 & 7);
  }
}

TEST_F(FrameMenusTest, MenusOpenTheSubmenuFrameAndBarLeaveIt) {
  struct Case {
    const char* name;
    void (*draw)();
    bool opens;
  };
  const Case cases[] = {
      {"drawFrame", drawFrame, false},           {"drawMenuBar", drawMenuBar, false},
      {"showFileMenu", showFileMenu, true},      {"showDisplayMenu", showDisplayMenu, true},
      {"showStartMenu", showStartMenu, true},    {"showLoadPlaceholder", showLoadPlaceholder, true},
      {"showInfoScreen", showInfoScreen, false},
  };
  for (const Case& c : cases) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (before ? " open before" : " closed before"));
      submenuOpen = before;
      c.draw();
      // None of these operations closes a submenu: a flag that was already true stays true even
      // after drawFrame() or showInfoScreen(). Running both start values tells "leaves it alone"
      // apart from "sets it to false".
      EXPECT_EQ(submenuOpen, c.opens || before);
    }
  }
}

TEST_F(FrameMenusTest, DateiAndLadenRedrawTheFrameTheOtherMenusDrawOverIt) {
  struct Case {
    const char* name;
    void (*draw)();
    bool redraws;
  };
  const Case cases[] = {
      {"showFileMenu", showFileMenu, true},
      {"showLoadPlaceholder", showLoadPlaceholder, true},
      {"showDisplayMenu", showDisplayMenu, false},
      {"showStartMenu", showStartMenu, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, because the redrawing menus wipe the mark.
    markInside();
    c.draw();
    EXPECT_EQ(markGone(), c.redraws);
  }
}

TEST_F(FrameMenusTest, FrameNeverWritesColumn80) {
  // Column 80 of row 25 cannot be written without scrolling; it keeps the cleared cell of the
  // start (light grey on black).
  setTextColour(3);
  setTextBackground(1);
  // The loop stops at row 24 because a character written in column 80 moves the cursor on to the
  // next row, and from row 25 that would scroll the screen.
  for (int row = 2; row <= 24; ++row) {
    gotoXY(80, row);
    writeChar('x');
  }
  drawFrame();
  for (int row = 2; row <= 24; ++row) {
    const platform::TextCell& cell = machine().screen.cell(80, row);
    // The x keeps its own colours as well, so drawFrame() neither writes this column nor clears
    // the whole screen first.
    EXPECT_EQ(cell, (platform::TextCell{'x', 3, 1})) << row;
  }
  EXPECT_EQ(machine().screen.cell(80, 25), (platform::TextCell{' ', 7, 0}));
  // The last write ends in column 79 of row 25, so the cursor rests on column 80 unscrolled.
  EXPECT_EQ(machine().screen.cursorRow(), 25);
  EXPECT_EQ(machine().screen.cursorColumn(), 80);
  // Had the screen scrolled, the menu bar would have been pushed out of row 1.
  EXPECT_EQ(screenText(1, 1, 8), "  Datei ");
}

}  // namespace
