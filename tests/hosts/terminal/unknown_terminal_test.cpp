// A terminal type terminfo does not know ends the start with status 2 and one line naming it,
// before curses sends anything: the terminal is left as it was.
#include <gtest/gtest.h>

#include <string>

#include "hosts/terminal/program_on_pty.h"

namespace {

using terminal_testing::ProgramOnPty;

TEST(UnknownTerminal, EndsTheStartWithStatus2AndTheLineNamingIt) {
  ProgramOnPty program(80, 25, ORVENKA_BINARY, "sim", "orvenka-kein-terminal");
  ASSERT_TRUE(program.started());
  const std::string line = "das Terminal \"orvenka-kein-terminal\" ist unbekannt";
  EXPECT_TRUE(program.readUntil(line)) << program.output();
  EXPECT_EQ(program.wait(), 2) << program.output();
  EXPECT_EQ(program.output().find("\033[?1049h"), std::string::npos) << program.output();
  EXPECT_EQ(program.output().find("ENDE"), std::string::npos) << program.output();
}

}  // namespace
