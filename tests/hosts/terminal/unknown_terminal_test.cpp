// A terminal type terminfo does not know, or one without cursor addressing, ends the start with
// status 2 and one line naming it, before curses sends anything: the terminal is left as it was.
#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/program_on_pty.h"

namespace {

using terminal_testing::ProgramOnPty;

TEST(UnknownTerminal, EndsTheStartWithStatus2AndTheLineNamingIt) {
  struct Case {
    const char* term;
    const char* line;
  };
  const Case cases[] = {
      {"orvenka-kein-terminal", "das Terminal \"orvenka-kein-terminal\" ist unbekannt"},
      {"unknown", "das Terminal \"unknown\" ist unbekannt"},
      {"dumb", "das Terminal \"dumb\" kann den Cursor nicht setzen"},
  };
  for (const Case& c : cases) {
    ProgramOnPty program(80, 25, ORVENKA_BINARY, "sim", c.term);
    ASSERT_TRUE(program.started());
    EXPECT_TRUE(program.readUntil(std::string("orvenka: ") + c.line + "\r\n")) << program.output();
    EXPECT_EQ(program.wait(), 2) << program.output();
    EXPECT_EQ(program.output().find("\033[?1049h"), std::string::npos) << program.output();
    EXPECT_EQ(program.output().find("ENDE"), std::string::npos) << program.output();
    // The one line and nothing else.
    EXPECT_EQ(program.output(), std::string("orvenka: ") + c.line + "\r\n") << c.term;
  }
}

}  // namespace
