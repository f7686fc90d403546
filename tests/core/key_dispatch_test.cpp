// The key dispatch: every Alt row with its condition met and not met, plain keys, Esc, the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_dispatch.h"
#include "core/main_loop.h"
#include "core/system_reset.h"
#include "platform/console.h"
#include "platform/halt.h"
#include "records/settings.h"
#include "support/working_directory.h"

namespace {

using testing_support::screenText;

// Where a command's drawing shows: a text expected at a position after the key.
struct Shows {
  int column = 0;
  int row = 0;
  const char* text = nullptr;
};

struct Case {
  const char* keys;                     // script key names, dispatched one after the other
  const char* runState = "";            // before
  std::int16_t sampleNo = 0;            // before
  bool submenuOpen = false;             // before
  const char* runStateAfter = nullptr;  // nullptr: unchanged
  bool submenuOpenAfter = false;
  bool redrawsFrame = false;    // the mark inside the frame is gone
  bool redrawsMenuBar = false;  // the mark in the menu bar is gone
  Shows shows;                  // column 0: nothing new shows, the screen stays as it was
};

// The data file of Alt-P goes into a folder of the test's own.
class KeyDispatchTest : public testing_support::WorkingDirectoryTest {
 protected:
  // Zero start, the start screen, a mark in the menu bar and one inside the frame.
  void startFresh(const Case& c) {
    resetSystem();
    startMainLoop();
    gotoXY(60, 1);
    writeText("#");
    gotoXY(40, 22);
    writeText("#");
    RunState = c.runState;
    sampleNo = c.sampleNo;
    submenuOpen = c.submenuOpen;
  }
  // Reads and dispatches every key queued; returns the exit code if the program ended.
  int dispatch(std::string_view keys) {
    testing_support::pushKeys(keys);
    try {
      while (!machine().keys.empty()) {
        readKey();
        dispatchKey();
      }
    } catch (const platform::ProgramHalt& halt) {
      return halt.code;
    }
    return -1;
  }
  bool sameScreen(const platform::TextScreen& before) {
    for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
      for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
        if (!(machine().screen.cell(column, row) == before.cell(column, row))) return false;
      }
    }
    return true;
  }
};

TEST_F(KeyDispatchTest, AltRowsWithTheirConditions) {
  const char* states[] = {"", "START", "ON", "STOP", "WEITER"};
  std::vector<Case> cases = {
      {"alt-d", "", 0, false, nullptr, true, true, false, {2, 2, "┌─────────┐"}},
      {"alt-d", "ON", 5, false, nullptr, true, true, false, {2, 6, "│Beenden  │"}},
      {"alt-l", "", 0, false, nullptr, true, true, false, {70, 4, "  Laden  "}},
      {"alt-s", "", 0, false, nullptr, true, false, false, {17, 3, "│Neu   │"}},
      {"alt-t", "", 0, false, "STOP", false, false, false, {}},
      {"alt-a", "", 0, false, nullptr, true, false, false, {24, 4, "│Analog  │"}},
      {"alt-a", "ON", 0, true, nullptr, true, false, false, {24, 3, "│Diagramm│"}},
      {"alt-n", "", 0, false, nullptr, true, true, true, {}},
      {"alt-n", "ON", 3, false, nullptr, true, true, true, {}},
      {"alt-i", "", 0, false, nullptr, false, true, false, {5, 7, "  Folgendes geht noch nicht"}},
      {"alt-i",
       "ON",
       3,
       true,
       nullptr,
       true,
       true,
       false,
       {5, 5, "                           Info"}},
      {"alt-e", "", 0, true, "START", false, true, false, {}},
      {"alt-e", "", 601, false, "START", false, true, false, {}},
      {"alt-w", "", 1, true, "WEITER", false, true, false, {}},
      {"alt-w", "", 601, false, "WEITER", false, true, false, {}},
      // Alt-W before any run, and with a number that reads negative, does nothing.
      {"alt-w", "", 0, true, nullptr, true, false, false, {}},
      {"alt-w", "", -1, true, nullptr, true, false, false, {}},
  };
  for (const char* state : states) {
    if (*state == '\0') continue;
    // A run starting, on, stopping or resuming: Alt-S, Alt-E and Alt-W do nothing.
    cases.push_back({"alt-s", state, 5, true, nullptr, true, false, false, {}});
    cases.push_back({"alt-e", state, 5, true, nullptr, true, false, false, {}});
    cases.push_back({"alt-w", state, 5, true, nullptr, true, false, false, {}});
  }
  for (const char* state : states) {
    // Alt-T replaces every state, also a pending START, and draws nothing at once.
    cases.push_back({"alt-t", state, 5, true, "STOP", true, false, false, {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " in \"" + c.runState + "\" with sampleNo " +
                 std::to_string(c.sampleNo) + (c.submenuOpen ? ", menu open" : ""));
    startFresh(c);
    const platform::TextScreen before = machine().screen;
    EXPECT_EQ(dispatch(c.keys), -1);
    EXPECT_EQ(RunState, c.runStateAfter ? c.runStateAfter : c.runState);
    EXPECT_EQ(submenuOpen, c.submenuOpenAfter);
    EXPECT_EQ(sampleNo, c.sampleNo);
    EXPECT_EQ(screenText(40, 22, 1) == " ", c.redrawsFrame);
    EXPECT_EQ(screenText(60, 1, 1) == " ", c.redrawsMenuBar);
    if (c.shows.column != 0) {
      const std::string expected = c.shows.text;
      EXPECT_EQ(screenText(c.shows.column, c.shows.row, 40).substr(0, expected.size()), expected);
    } else if (!c.redrawsFrame && !c.redrawsMenuBar) {
      EXPECT_TRUE(sameScreen(before));
    }
    EXPECT_EQ(machine().screen.foreground(), 10);
    EXPECT_EQ(machine().screen.background(), 13 & 7);
    EXPECT_EQ(settings.displayMode, "A");
  }
}

// The data file and the options form draw screens of their own; here only what the dispatch
// and the menu state make of them.
TEST_F(KeyDispatchTest, SpeichernOpensTheMenuState) {
  for (const char* state : {"", "ON"}) {
    SCOPED_TRACE(state);
    Case c;
    c.runState = state;
    startFresh(c);
    EXPECT_EQ(dispatch("alt-p"), -1);
    EXPECT_TRUE(submenuOpen);
    EXPECT_EQ(RunState, state);
  }
}

TEST_F(KeyDispatchTest, OptionFormRunsAndLeavesTheMenuState) {
  for (const bool open : {false, true}) {
    Case c;
    c.submenuOpen = open;
    startFresh(c);
    // The form closes when its first question is answered with j.
    EXPECT_EQ(dispatch("alt-o j"), -1);
    EXPECT_EQ(submenuOpen, open);
    EXPECT_EQ(RunState, "");
  }
}

TEST_F(KeyDispatchTest, PlainFunctionAndCursorKeysDoNothing) {
  const char* keys[] = {"d",  "p",   "l",  "o",    "s",    "e",     "w",     "t",     "a",
                        "n",  "g",   "i",  "b",    "x",    "D",     "enter", "tab",   "backspace",
                        "f1", "f10", "up", "down", "left", "right", "alt-c", "alt-z", "alt-q"};
  for (const char* key : keys) {
    for (const bool open : {false, true}) {
      SCOPED_TRACE(std::string(key) + (open ? " with a menu open" : ""));
      Case c;
      c.submenuOpen = open;
      startFresh(c);
      const platform::TextScreen before = machine().screen;
      EXPECT_EQ(dispatch(key), -1);
      EXPECT_TRUE(sameScreen(before));
      EXPECT_EQ(RunState, "");
      EXPECT_EQ(submenuOpen, open);
    }
  }
}

TEST_F(KeyDispatchTest, EscRedrawsTheFrameOnlyOnceAMenuHasShown) {
  Case c;
  startFresh(c);
  const platform::TextScreen before = machine().screen;
  EXPECT_EQ(dispatch("esc"), -1);
  EXPECT_TRUE(sameScreen(before));

  EXPECT_EQ(dispatch("alt-d"), -1);
  EXPECT_EQ(screenText(2, 2, 3), "┌──");
  EXPECT_EQ(dispatch("esc"), -1);
  EXPECT_EQ(screenText(1, 2, 3), "╔══");
  EXPECT_EQ(submenuOpen, true);
  EXPECT_EQ(screenText(60, 1, 1), "#");  // the menu bar is not redrawn

  // A second Esc redraws the frame again.
  gotoXY(40, 12);
  writeText("#");
  EXPECT_EQ(dispatch("esc"), -1);
  EXPECT_EQ(screenText(40, 12, 1), " ");
  EXPECT_EQ(submenuOpen, true);
}

TEST_F(KeyDispatchTest, AltXAndAltBEndWithABlankAndALineEndInGreyOnBlack) {
  for (const char* key : {"alt-x", "alt-b"}) {
    SCOPED_TRACE(key);
    Case c;
    startFresh(c);
    gotoXY(10, 12);
    EXPECT_EQ(dispatch(std::string(key) + " alt-d"), 0);
    EXPECT_EQ(machine().screen.cell(10, 12), (platform::TextCell{' ', 7, 0}));
    EXPECT_EQ(machine().screen.cursorColumn(), 1);
    EXPECT_EQ(machine().screen.cursorRow(), 13);
    EXPECT_EQ(machine().screen.foreground(), 7);
    EXPECT_EQ(machine().screen.background(), 0);
    EXPECT_EQ(machine().keys.size(), 2u);  // nothing after the end is read
  }
}

TEST_F(KeyDispatchTest, DiagramSwitchOpensTheSurface) {
  Case c;
  startFresh(c);
  EXPECT_EQ(dispatch("alt-g"), -1);
  EXPECT_EQ(settings.displayMode, "D");
  EXPECT_TRUE(machine().surface.isOpen());
  EXPECT_TRUE(submenuOpen);
  // Back to the text readout: the surface closes, menu bar and frame are drawn.
  EXPECT_EQ(dispatch("alt-n"), -1);
  EXPECT_EQ(settings.displayMode, "A");
  EXPECT_FALSE(machine().surface.isOpen());
  EXPECT_EQ(screenText(1, 1, 8), "  Datei ");
  EXPECT_EQ(screenText(1, 25, 16), "╚═ Alt-X = ENDE ");
}

TEST_F(KeyDispatchTest, FailedDiagramGoesBackToTheTextScreen) {
  hosts::HeadlessHost::Options options;
  options.graphicsAvailable = false;
  useScript("", options);
  Case c;
  c.runState = "ON";
  startFresh(c);
  EXPECT_EQ(dispatch("alt-g"), -1);
  EXPECT_EQ(settings.displayMode, "A");
  EXPECT_FALSE(machine().surface.isOpen());
  EXPECT_TRUE(submenuOpen);
  EXPECT_EQ(RunState, "ON");
  // The whole text screen is back, menu bar (with Stop: the run goes on) and frame, and the
  // failure shows inside the frame.
  EXPECT_EQ(screenText(1, 1, 24), "  Datei  Option  Stop   ");
  EXPECT_EQ(screenText(1, 2, 3), "╔══");
  EXPECT_EQ(screenText(1, 3, 20), "║           Orvenka ");
  EXPECT_EQ(screenText(1, 5, 17), "║   Grafikfehler ");
  EXPECT_EQ(screenText(1, 25, 16), "╚═ Alt-X = ENDE ");
  const platform::TextCell& cell = machine().screen.cell(5, 5);
  EXPECT_EQ(cell.foreground, 10);
  EXPECT_EQ(cell.background, 13 & 7);
  EXPECT_EQ(machine().screen.foreground(), 10);
  EXPECT_EQ(machine().screen.background(), 13 & 7);
  // Esc removes the message like any menu.
  EXPECT_EQ(dispatch("esc"), -1);
  EXPECT_EQ(screenText(5, 5, 12), std::string(12, ' '));
}

}  // namespace
