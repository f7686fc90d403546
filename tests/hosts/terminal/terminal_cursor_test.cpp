// The terminal's cursor shows only where the system waits for a key in a field (the options
// form), never over the readout, the menus or the diagram.
#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/program_on_pty.h"

namespace {

using terminal_testing::ProgramOnPty;

// xterm-256color's cursor_normal and cursor_invisible.
constexpr const char* kCursorShown = "\033[?25h";
constexpr const char* kCursorHidden = "\033[?25l";

TEST(TerminalCursor, HiddenOverTheReadoutAndTheDiagramShownInTheOptionsForm) {
  ProgramOnPty p(80, 25);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.readUntil("Alt-X = ENDE"));
  p.type("\033g");  // the diagram, in cells (the pty answers no query)
  ASSERT_TRUE(p.readUntil("Meßobjekt:"));
  p.type("\033g");  // back to the readout
  p.type("\033o");  // the options form waits in its first question
  ASSERT_TRUE(p.readUntil(kCursorShown));
  const std::size_t shown = p.output().find(kCursorShown);
  EXPECT_NE(p.output().find(kCursorHidden), std::string::npos);
  // Up to the form the cursor never showed.
  EXPECT_EQ(p.output().rfind(kCursorShown, shown - 1), std::string::npos);
  p.type("j");  // keep the settings: the form closes, the readout is back
  EXPECT_TRUE(p.readUntil(kCursorHidden, shown));
  EXPECT_EQ(p.quit(), 0);
}

}  // namespace
