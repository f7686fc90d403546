// The program's converter options: a malformed signal or an unopenable device stops the start.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/program_run.h"

namespace {

struct RunResult {
  int status = -1;
  std::string stderrText;
  bool snapshotWritten = false;
};

// Runs the program headless with `options` and a script that snapshots at once.
RunResult runWith(const std::string& options) {
  const testing_support::TempFolder folder("converter");
  std::ofstream(folder.path() / "s.script") << "snapshot first\nquit\n";
  const testing_support::ProgramResult result =
      testing_support::runProgram(folder.path(), "s.script", options);
  return {result.status, result.errors, std::filesystem::exists(folder.path() / "first.txt")};
}

TEST(ConverterOption, AMalformedSignalNamesTheBadPartAndExitsWithTwo) {
  struct Case {
    const char* options;
    const char* named;
  };
  const Case cases[] = {
      {"--sim 3=sine:1:x:2s", "'x'"},
      {"--sim 9=const:1", "'9'"},
      {"--sim 1=const:1,2=wobble:3", "'wobble'"},
      {"--converter none --sim 4=ramp:0:1:10", "'10'"},
  };
  for (const Case& c : cases) {
    const RunResult run = runWith(c.options);
    EXPECT_EQ(run.status, 2) << c.options;
    EXPECT_NE(run.stderrText.find(c.named), std::string::npos) << c.options << run.stderrText;
    EXPECT_FALSE(run.snapshotWritten) << c.options;
  }
}

TEST(ConverterOption, ANamedDeviceThatDoesNotOpenStopsBeforeTheScreen) {
  const RunResult run = runWith("--converter serial:/nonexistent/ttyUSB9");
  EXPECT_EQ(run.status, 2);
  // One German line that says why; the option was well formed, so no usage text follows.
  EXPECT_EQ(run.stderrText,
            "orvenka: --converter: /nonexistent/ttyUSB9 lässt sich nicht öffnen: Datei oder "
            "Ordner nicht vorhanden (" +
                std::string(std::strerror(ENOENT)) + ")\n");
  EXPECT_FALSE(run.snapshotWritten);
}

TEST(ConverterOption, WellFormedSignalsStart) {
  const RunResult run = runWith("--sim 1=const:2.5,8=battery:2h --converter sim");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(run.snapshotWritten);
}

}  // namespace
