// The program's converter options: a malformed signal or an unopenable device stops the start.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int status = -1;
  std::string stderrText;
  bool snapshotWritten = false;
};

// Runs the program headless with `options` and a script that snapshots at once.
RunResult runWith(const std::string& options) {
  const fs::path dir =
      fs::temp_directory_path() / ("orvenka-converter-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "s.script") << "snapshot first\nquit\n";
  const std::string command = "cd '" + dir.string() + "' && '" + ORVENKA_BINARY +
                              "' --display headless --script s.script " + options +
                              " >stdout.log 2>stderr.log";
  RunResult run;
  const int raw = std::system(command.c_str());
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  std::ifstream err(dir / "stderr.log");
  std::ostringstream text;
  text << err.rdbuf();
  run.stderrText = text.str();
  run.snapshotWritten = fs::exists(dir / "first.txt");
  fs::remove_all(dir);
  return run;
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
  EXPECT_NE(run.stderrText.find("/nonexistent/ttyUSB9"), std::string::npos) << run.stderrText;
  EXPECT_FALSE(run.snapshotWritten);
}

TEST(ConverterOption, WellFormedSignalsStart) {
  const RunResult run = runWith("--sim 1=const:2.5,8=battery:2h --converter sim");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(run.snapshotWritten);
}

}  // namespace
