// The graphics menu bar and Start menu on the diagram's surface, and their clearing by runs.
#include "ui_text/graphics_menus.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/main_loop.h"
#include "diagram/diagram_frame.h"
#include "diagram/surface_checks.h"
#include "platform/graphics.h"
#include "records/settings.h"
#include "support/machine_fixture.h"
#include "ui_text/frame_menus.h"

namespace {

using diagram_checks::countColour;
using diagram_checks::pixel;
using diagram_checks::textAt;

// Each test starts with the diagram frame already on the surface, so the colour counts read pixels
// of a known picture.
class GraphicsMenusTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    setDefaults();
    // Set after setDefaults, so that no default can replace it, and before the frame is drawn.
    settings.displayMode = "D";
    drawDiagramFrame();
  }
};

// Each letter of the bar on white: x = 8 x its index in the bar's texts.
void expectBarLetters(const std::map<int, std::pair<char, int>>& letters) {
  // 78 cells of 8 pixels cover x 0 to 623; the 7 columns left up to x 630 are counted after the
  // loop.
  for (int i = 0; i < 78; ++i) {
    const auto it = letters.find(i);
    const std::string letter(1, it == letters.end() ? ' ' : it->second.first);
    // An index without a letter is expected as a blank in white on white, so a stray letter
    // between the words fails as well.
    const int colour = it == letters.end() ? 15 : it->second.second;
    EXPECT_TRUE(textAt(8 * i, 3, letter, colour, 15)) << "index " << i;
  }
  EXPECT_EQ(countColour(15, 624, 0, 630, 12), 7 * 13);  // the bar ends at x 630
}

// Spreads each word over its cells, one entry a character: {3, {"atei", 7}} becomes 3 'a', 4 't',
// 5 'e' and 6 'i', all in colour 7. A word is split wherever its colour changes.
std::map<int, std::pair<char, int>> lettersOf(
    const std::map<int, std::pair<std::string, int>>& words) {
  std::map<int, std::pair<char, int>> out;
  for (const auto& [start, word] : words) {
    for (std::size_t k = 0; k < word.first.size(); ++k) {
      out[start + static_cast<int>(k)] = {word.first[k], word.second};
    }
  }
  return out;
}

TEST_F(GraphicsMenusTest, MenuBarWithStart) {
  drawMenuBar();
  expectBarLetters(lettersOf({{2, {"D", 12}},
                              {3, {"atei", 7}},
                              {9, {"O", 12}},
                              {10, {"ption", 7}},
                              {17, {"S", 4}},
                              {18, {"tart", 0}},
                              {24, {"A", 0}},
                              {25, {"n", 4}},
                              {26, {"alog", 0}},
                              {33, {"I", 12}},
                              {34, {"nfo", 7}}}));
  // The white bar covers y 0 to 12 and x 0 to 630.
  EXPECT_EQ(countColour(15, 0, 0, 630, 2), 631 * 3);
  // The letters start at y 3 and are 8 high, so rows 0 to 2 and 11 to 12 hold nothing but white.
  EXPECT_EQ(countColour(15, 0, 11, 630, 12), 631 * 2);
  EXPECT_EQ(countColour(0, 631, 0, 639, 12), 9 * 13);
  EXPECT_EQ(machine().surface.drawColour(), 4);
}

TEST_F(GraphicsMenusTest, MenuBarWithStopRemovesTheStartMenu) {
  for (const char* state : {"START", "ON"}) {
    // Shown again on each pass; otherwise the second state would find the box already black and
    // prove nothing.
    showStartMenu();
    RunState = state;
    drawMenuBar();
    expectBarLetters(lettersOf({{2, {"D", 12}},
                                {3, {"atei", 7}},
                                {9, {"O", 12}},
                                {10, {"ption", 7}},
                                {17, {"S", 0}},
                                {18, {"t", 4}},
                                {19, {"op", 0}},
                                {24, {"A", 0}},
                                {25, {"n", 4}},
                                {26, {"alog", 0}},
                                {33, {"I", 12}},
                                {34, {"nfo", 7}}}));
    // The whole box must be black: x 125 to 190 is 66 columns, y 13 to 36 is 24 rows.
    EXPECT_EQ(countColour(0, 125, 13, 190, 36), 66 * 24) << state;
    EXPECT_EQ(machine().surface.fillColour(), 0);
  }
}

TEST_F(GraphicsMenusTest, StartMenuBoxWithTwoRedPixels) {
  drawMenuBar();
  // Reset first, so that the true checked below can come only from showStartMenu.
  submenuOpen = false;
  showStartMenu();
  EXPECT_TRUE(submenuOpen);
  EXPECT_EQ(pixel(0, 0), 4);
  EXPECT_EQ(pixel(1, 1), 4);
  EXPECT_EQ(pixel(1, 0), 15);
  EXPECT_EQ(pixel(0, 1), 15);
  EXPECT_TRUE(textAt(128, 15, " N", 0, 15));
  EXPECT_TRUE(textAt(144, 15, "e", 4, 15));
  EXPECT_TRUE(textAt(152, 15, "u", 0, 15));
  EXPECT_TRUE(textAt(136, 27, "W", 4, 15));
  EXPECT_TRUE(textAt(144, 27, "eiter", 0, 15));
  // The white box reaches from (125, 13) to (190, 36).
  EXPECT_EQ(countColour(15, 125, 13, 190, 14), 66 * 2);
  EXPECT_EQ(countColour(15, 125, 35, 190, 36), 66 * 2);
  // The texts start at x 128, and "eiter" ends at 144 + 5 x 8 = 184, which leaves 3 white columns
  // on the left and 7 on the right.
  EXPECT_EQ(countColour(15, 125, 13, 127, 36), 3 * 24);
  EXPECT_EQ(countColour(15, 184, 13, 190, 36), 7 * 24);
  EXPECT_EQ(countColour(0, 124, 13, 124, 36), 24);
  EXPECT_EQ(countColour(0, 191, 13, 191, 36), 24);
}

TEST_F(GraphicsMenusTest, StartStepRedrawsTheBarWithStopAndClearsTheMenu) {
  useScript("key alt-g\nkey alt-s\nsnapshot menu\nkey alt-e\nwait 1m\nsnapshot running\n");
  int boxWhite = 0;
  // The box is counted during the run, because it is black again by the time turnUntilEnd returns.
  host().setSnapshotHandler([&](std::string_view name) {
    if (name == "menu") boxWhite = countColour(15, 125, 13, 190, 36);
  });
  startMainLoop();
  EXPECT_EQ(turnUntilEnd(), 0);
  // The box has 66 x 24 = 1584 pixels; the letters take some of them, so only a lower limit of
  // 1320 is asked.
  EXPECT_GT(boxWhite, 66 * 20);
  EXPECT_EQ(RunState, "ON");
  EXPECT_EQ(countColour(0, 125, 13, 190, 36), 66 * 24);
  // x 144 is index 18, the red "t" that only "Stop" has there.
  EXPECT_TRUE(textAt(144, 3, "t", 4, 15));
}

TEST_F(GraphicsMenusTest, WeiterStepClearsTheStartMenu) {
  // A run of 601 samples ends at 22:00; Alt-S shows the menu, Alt-W resumes at 22:01.
  useScript(
      "key alt-g\nkey alt-e\nwait 601m\nkey alt-s\nkey alt-w\nsnapshot menu\nwait 1m\n"
      "snapshot resumed\n");
  int boxWhite = 0;
  std::int16_t sampleAtMenu = 0;
  host().setSnapshotHandler([&](std::string_view name) {
    if (name == "menu") {
      boxWhite = countColour(15, 125, 13, 190, 36);
      sampleAtMenu = sampleNo;
    }
  });
  startMainLoop();
  EXPECT_EQ(turnUntilEnd(), 0);
  // The snapshot follows Alt-W in the script, yet no new sample has been counted and the menu
  // still stands.
  EXPECT_EQ(sampleAtMenu, 601);
  EXPECT_GT(boxWhite, 66 * 20);
  EXPECT_EQ(sampleNo, 602);
  EXPECT_EQ(countColour(0, 125, 13, 190, 36), 66 * 24);
  EXPECT_EQ(pixel(632, 450), 9);  // the resumed sample, one column past the run's end
}

}  // namespace
