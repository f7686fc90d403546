// The diagram on a terminal that is asked what it draws: the program on a pseudo terminal, the
// test answering the query as a terminal with sixel, with kitty, with neither, or not at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/terminal/program_on_pty.h"
#include "hosts/terminal/terminal_query.h"
#include "support/program_run.h"

namespace {

using terminal_testing::ProgramOnPty;

TEST(TerminalGraphics, TheDiagramTakesWhatTheTerminalAnswers) {
  struct Case {
    const char* what;
    const char* reply;     // null: no answer (the query times out)
    const char* expected;  // in what the program writes after the answer
  };
  const Case cases[] = {
      // Where the picture would go is unknown: cells, never a cut picture.
      {"sixel in DA1, no cell size", "\033[?63;1;2;4;6;9;15;22c", "Meßobjekt:"},
      // 800 x 480 pixels above the bottom row: the image 80 pixels (8 cells) from the left.
      {"sixel, cells of 10 x 20", "\033[6;20;10t\033[?63;1;2;4;6;9;15;22c", "\0337\033[1;9H\033P"},
      // xterm's default: 80 x 25 cells of 6 x 13, its limit 1000 x 1000: shrunk to 416 x 312,
      // 32 pixels from the left (5 cells).
      {"sixel, cells of 6 x 13 and a limit", "\033[6;13;6t\033[?2;0;1000;1000S\033[?63;4;22c",
       "\0337\033[1;6H\033P0;1;0q\"1;1;416;312"},
      // ... and without the limit: the picture does not fit whole.
      {"sixel, cells of 6 x 13, no limit", "\033[6;13;6t\033[?63;4;22c", "Meßobjekt:"},
      {"kitty", "\033_Gi=31;OK\033\\\033[6;20;10t\033[?62;22c",
       "\0337\033[1;9H\033_Ga=d,d=I,i=4207,q=2\033\\\033_Ga=T"},
      {"neither", "\033[?64;1;2;6;22c", "Meßobjekt:"},
      {"no answer", nullptr, "Meßobjekt:"},
  };
  const std::string query(hosts::kGraphicsQuery);
  for (const Case& c : cases) {
    ProgramOnPty p(80, 25);
    ASSERT_TRUE(p.started()) << c.what;
    ASSERT_TRUE(p.readUntil("Alt-X = ENDE")) << c.what;
    p.type("\033g");  // Alt-G: the diagram
    ASSERT_TRUE(p.readUntil(query)) << c.what << ": the terminal is asked when the diagram opens";
    const std::size_t asked = p.output().find(query);
    if (c.reply) p.type(c.reply);
    EXPECT_TRUE(p.readUntil(c.expected)) << c.what;
    const std::string after = p.output().substr(asked);
    // Cells draw the texts as characters; images carry none.
    if (c.expected[0] != 'M') {
      EXPECT_EQ(after.find("Meßobjekt:"), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(after.find("\033P"), std::string::npos) << c.what;
      EXPECT_EQ(after.find("\033_Ga="), std::string::npos) << c.what;
    }
    EXPECT_EQ(p.quit(), 0) << c.what;
  }
}

// A terminal whose locale is not UTF-8 (LC_ALL=POSIX) gets the half blocks every font has, though
// the program makes its own character type UTF-8 for curses before the diagram is chosen.
TEST(TerminalGraphics, ATerminalWithoutAUtf8LocaleGetsHalfBlocks) {
  ::setenv("LC_ALL", "POSIX", 1);
  ProgramOnPty p(80, 25, ORVENKA_BINARY, "none", "xterm");
  ::unsetenv("LC_ALL");
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.readUntil("Alt-X = ENDE"));
  p.type("\033g");  // Alt-G: the diagram
  const std::string query(hosts::kGraphicsQuery);
  ASSERT_TRUE(p.readUntil(query));
  const std::size_t asked = p.output().find(query);
  // No answer: cells, after the query's time.
  ASSERT_TRUE(p.readUntil("Meßobjekt:", asked));
  ASSERT_TRUE(p.readUntil("\xE2\x96\x80", asked) || p.readUntil("\xE2\x96\x84", asked))
      << "no half block";
  const std::string after = p.output().substr(asked);
  for (const char* braille : {"\xE2\xA0", "\xE2\xA1", "\xE2\xA2", "\xE2\xA3"})
    EXPECT_EQ(after.find(braille), std::string::npos) << "braille in the diagram";
  EXPECT_EQ(p.quit(), 0);
}

}  // namespace

namespace {

// An image asked for by name where the terminal cannot show it (a multiplexer between, or a
// terminal that answers without it) is one warning before the screen, then the diagram in cells.
TEST(TerminalGraphics, AnImageTheTerminalCannotShowIsOneWarningAndCells) {
  struct Case {
    const char* what;
    const char* term;
    const char* mode;
    const char* reply;  // the terminal's answer to the query at the start (null: not asked)
    const char* warning;
  };
  const Case cases[] = {
      {"sixel inside tmux", "tmux-256color", "sixel", nullptr,
       "orvenka: Warnung: --graphics sixel: tmux oder screen dazwischen zeigt keine Bilder"},
      {"kitty where the terminal says no", "xterm-256color", "kitty", "\033[?64;1;2;6;22c",
       "orvenka: Warnung: --graphics kitty: das Terminal zeigt sie nicht"},
  };
  for (const Case& c : cases) {
    ProgramOnPty p(80, 25, ORVENKA_BINARY, "none", c.term, {"--graphics", c.mode});
    ASSERT_TRUE(p.started()) << c.what;
    if (c.reply) {
      ASSERT_TRUE(p.readUntil(std::string(hosts::kGraphicsQuery))) << c.what;
      p.type(c.reply);
    }
    ASSERT_TRUE(p.readUntil(c.warning)) << c.what << ": " << p.output();
    ASSERT_TRUE(p.readUntil("Alt-X = ENDE")) << c.what;
    const std::size_t screen = p.output().find("\033[?1049h");
    EXPECT_LT(p.output().find(c.warning), screen) << c.what;
    p.type("\033g");  // Alt-G: the diagram, in cells
    EXPECT_TRUE(p.readUntil("Meßobjekt:", screen)) << c.what;
    const std::string after = p.output().substr(screen);
    EXPECT_EQ(after.find("\033P"), std::string::npos) << c.what;
    EXPECT_EQ(after.find("\033_Ga="), std::string::npos) << c.what;
    // Said once.
    EXPECT_EQ(p.output().find(c.warning, p.output().find(c.warning) + 1), std::string::npos)
        << c.what;
    EXPECT_EQ(p.quit(), 0) << c.what;
  }
}

}  // namespace

namespace {

// The VGA colours exactly where the terminal says it has 24-bit colour (COLORTERM), the nearest
// of the 256-colour map where it does not.
TEST(TerminalColours, DirectColourWhereTheTerminalSaysItHasIt) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    bool direct;
  };
  const Case cases[] = {
      {"COLORTERM=truecolor", {"COLORTERM=truecolor"}, true},
      {"COLORTERM=24bit", {"COLORTERM=24bit"}, true},
      {"no COLORTERM", {}, false},
  };
  for (const Case& c : cases) {
    ProgramOnPty p(80, 25, ORVENKA_BINARY, "none", "xterm-256color", {}, c.environment);
    ASSERT_TRUE(p.started()) << c.what;
    ASSERT_TRUE(p.readUntil("Alt-X = ENDE")) << c.what;
    // The screen's grey on black (#AAAAAA, #000000) as they are, or through the palette.
    EXPECT_EQ(p.output().find("38;2;170;170;170") != std::string::npos, c.direct) << c.what;
    EXPECT_EQ(p.output().find("48;2;0;0;0") != std::string::npos, c.direct) << c.what;
    EXPECT_EQ(p.output().find(";5;") == std::string::npos, c.direct) << c.what;
    EXPECT_EQ(p.quit(), 0) << c.what;
  }
}

}  // namespace
