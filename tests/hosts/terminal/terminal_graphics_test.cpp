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

#if defined(ORVENKA_HAVE_CHAFA)
TEST(TerminalGraphics, TheDiagramTakesWhatTheTerminalAnswers) {
  struct Case {
    const char* what;
    const char* reply;     // null: no answer (the query times out)
    const char* expected;  // in what the program writes after the answer
  };
  const Case cases[] = {
      {"sixel in DA1", "\033[?63;1;2;4;6;9;15;22c", "\0337\033[1;1H\033P"},
      {"kitty", "\033_Gi=31;OK\033\\\033[?62;22c", "\0337\033[1;1H\033_Ga=d\033\\\033_G"},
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

TEST(TerminalGraphics, WithoutTheImageModuleASixelTerminalGetsCells) {
  // A copy of the program without orvenka-chafa.so beside it, as a build without libchafa.
  const testing_support::TempFolder folder("graphics-no-module");
  const std::filesystem::path program = folder.path() / "orvenka";
  std::filesystem::copy_file(ORVENKA_BINARY, program);
  ProgramOnPty p(80, 25, program.c_str());
  ASSERT_TRUE(p.started());
  ASSERT_TRUE(p.readUntil("Alt-X = ENDE"));
  p.type("\033g");
  const std::string query(hosts::kGraphicsQuery);
  ASSERT_TRUE(p.readUntil(query));
  const std::size_t asked = p.output().find(query);
  p.type("\033[?63;1;2;4;6;9;15;22c");
  EXPECT_TRUE(p.readUntil("Meßobjekt:"));
  EXPECT_EQ(p.output().find("\033P", asked), std::string::npos);
  EXPECT_EQ(p.quit(), 0);
}
#endif

}  // namespace
