// The diagram on a terminal that is asked what it draws: the program on a pseudo terminal, the
// test answering the query as a terminal with sixel, with kitty, with neither, or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
      {"sixel in DA1", "\033[?63;1;2;4;6;9;15;22c", "\0337\033[1;1H\033P"},
      // 800 x 480 pixels above the bottom row: the image 80 pixels (8 cells) from the left.
      {"sixel, cells of 10 x 20", "\033[6;20;10t\033[?63;1;2;4;6;9;15;22c", "\0337\033[1;9H\033P"},
      {"kitty", "\033_Gi=31;OK\033\\\033[?62;22c",
       "\0337\033[1;1H\033_Ga=d,d=I,i=4207,q=2\033\\\033_Ga=T"},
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

}  // namespace
