// The warning of a serial converter whose device does not open, on the terminal display: it
// stays readable until Enter, before the screen covers it, and is said again at the exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "hosts/terminal/program_on_pty.h"

namespace {

using terminal_testing::ProgramOnPty;

constexpr const char* kEnterAlternate = "\033[?1049h";
constexpr const char* kLeaveAlternate = "\033[?1049l";

TEST(SerialWarning, StaysUntilEnterAndIsSaidAgainAtTheExit) {
  const int fd = ::open("/dev/ttyS1", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    GTEST_SKIP() << "/dev/ttyS1 opens on this machine: no warning to show";
  }
  ProgramOnPty program(80, 25, ORVENKA_BINARY, "serial");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.readUntil("Weiter mit der Eingabetaste")) << program.output();
  const std::string warning = "orvenka: Warnung: /dev/ttyS1 lässt sich nicht öffnen";
  EXPECT_NE(program.output().find(warning), std::string::npos) << program.output();
  // No screen yet: the program waits for Enter (a second is long enough to see it would not).
  EXPECT_FALSE(program.readUntil(kEnterAlternate, 0, 1)) << program.output();
  program.type("\r");
  ASSERT_TRUE(program.readUntil("ENDE")) << program.output();
  program.type("\033x");  // Alt-X
  ASSERT_TRUE(program.readUntil(kLeaveAlternate));
  const std::size_t left = program.output().rfind(kLeaveAlternate);
  EXPECT_TRUE(program.readUntil(warning, left)) << program.output().substr(left);
  EXPECT_EQ(program.wait(), 0);
}

}  // namespace
