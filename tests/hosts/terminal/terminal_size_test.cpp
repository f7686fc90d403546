// A terminal smaller than 80 x 25: the program first asks it to grow (xterm's window
// manipulation), and only then, while it stays small, shows the notice with the ways out; a
// terminal that grows gets the screens.
#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/program_on_pty.h"

namespace {

using terminal_testing::ProgramOnPty;

constexpr const char* kRequest = "\033[8;25;80t";
constexpr const char* kNotice = "braucht 80 × 25 Zeichen";

TEST(SmallTerminal, IsAskedToGrowFirstAndGetsTheScreensWhenItDoes) {
  ProgramOnPty p(80, 24);
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.readUntil(kRequest)) << p.output();
  p.resize(80, 25);
  EXPECT_TRUE(p.readUntil("Alt-X = ENDE")) << p.output();
  // A notice, if the terminal took longer than the program waits, only after the request.
  const std::size_t notice = p.output().find(kNotice);
  if (notice != std::string::npos) {
    EXPECT_GT(notice, p.output().find(kRequest));
  }
  EXPECT_EQ(p.quit(), 0);
}

TEST(SmallTerminal, ThatStaysSmallShowsTheNoticeWithTheWaysOut) {
  struct Case {
    int columns, rows;
    const char* request;  // never smaller than it is in either direction
  };
  const Case cases[] = {{80, 24, kRequest}, {100, 20, "\033[8;25;100t"}, {60, 40, "\033[8;40;80t"}};
  for (const Case& c : cases) {
    ProgramOnPty p(c.columns, c.rows);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.readUntil(c.request)) << p.output();
    ASSERT_TRUE(p.readUntil("tmux set status off")) << p.output();
    // The window only where this build has it; xterm grows only with allowWindowOps.
#if defined(ORVENKA_HAVE_SDL2)
    ASSERT_TRUE(p.readUntil("--display window")) << p.output();
#else
    EXPECT_FALSE(p.readUntil("--display window", 0, 1)) << p.output();
#endif
    const std::string& out = p.output();
    EXPECT_NE(out.find("allowWindowOps"), std::string::npos) << out;
    EXPECT_GT(out.find(kNotice), out.find(c.request));
    EXPECT_NE(
        out.find("hier sind es " + std::to_string(c.columns) + " × " + std::to_string(c.rows)),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("vergrößern"), std::string::npos) << out;
    EXPECT_NE(out.find("tmux set status off"), std::string::npos) << out;
    // Growing later still brings the screens.
    p.resize(80, 25);
    EXPECT_TRUE(p.readUntil("Alt-X = ENDE")) << out;
    EXPECT_EQ(p.quit(), 0);
  }
}

}  // namespace
