// End-to-end: the program reads a converter on a pty's modem lines (the LD_PRELOAD stand-in of
// tests/support/), and a device that is pulled does not open.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/modem_lines_stand_in.h"
#include "support/program_run.h"

namespace {

using testing_support::csvFields;
using testing_support::linesOf;
using testing_support::ModemLinesStandIn;

// The volts of a code in quarter counts, as the recorder writes them (17 digits).
std::string voltsText(int quarters) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", quarters / 4.0 * 5.0 / 1023.0);
  return text;
}

TEST(ModemLinesStandIn, TheProgramReadsTheConverterOnAPtysLines) {
  const testing_support::TempFolder folder("modem-lines");
  ModemLinesStandIn lines(folder.path(), {100, 4095, 0, 2048, 1, 3000, 4000, 17});
  if (!lines.ready()) GTEST_SKIP() << "no pty or no preload library: " << lines.preload();
  std::ofstream(folder.path() / "run.script") << "key alt-e\nwait 2m\n";
  const testing_support::ProgramResult result = testing_support::runProgram(
      folder.path(), "run.script", "--converter serial:" + lines.device() + " --record run.csv",
      lines.environment());
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.status, 0) << result.errors;
  const std::vector<std::string> recorded =
      linesOf(testing_support::readFile(folder.path() / "run.csv"));
  ASSERT_GE(recorded.size(), 3u);
  // Channel 1 of the default settings, from the stand-in's first code.
  EXPECT_EQ(csvFields(recorded[1])[3], voltsText(100)) << recorded[1];
  EXPECT_EQ(csvFields(recorded.back())[3], voltsText(100)) << recorded.back();
}

TEST(ModemLinesStandIn, APulledDeviceDoesNotOpen) {
  const testing_support::TempFolder folder("modem-lines-gone");
  ModemLinesStandIn lines(folder.path());
  if (!lines.ready()) GTEST_SKIP() << "no pty or no preload library: " << lines.preload();
  lines.set(ModemLinesStandIn::State::Gone);
  std::ofstream(folder.path() / "run.script") << "key alt-e\nwait 2m\n";
  // A named device that does not open is refused at the start, naming it.
  const testing_support::ProgramResult named = testing_support::runProgram(
      folder.path(), "run.script", "--converter serial:" + lines.device() + " --record run.csv",
      lines.environment());
  ASSERT_TRUE(named.exited);
  EXPECT_EQ(named.status, 2) << named.errors;
  EXPECT_NE(named.errors.find(lines.device()), std::string::npos) << named.errors;
}

}  // namespace
