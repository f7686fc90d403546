// End-to-end: the program's command line, good and bad, as a user types it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

struct BinaryRun {
  int status = -1;  // -1 when it did not exit
  std::string out;
  std::string err;
};

// Runs `orvenka ARGUMENTS` in `folder` as it stands, with no terminal anywhere.
BinaryRun runBinary(const fs::path& folder, const std::string& arguments) {
  const std::string command = "cd '" + folder.string() + "' && '" + ORVENKA_BINARY + "' " +
                              arguments + " </dev/null >stdout.log 2>stderr.log";
  const int raw = std::system(command.c_str());
  BinaryRun run;
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = testing_support::readFile(folder / "stdout.log");
  run.err = testing_support::readFile(folder / "stderr.log");
  return run;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CommandLine, HelpAndVersionSayWhatTheyAreAndExitWithZero) {
  const testing_support::TempFolder folder("cli-help");
  const BinaryRun help = runBinary(folder.path(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, app::usageText())) << help.out;
  EXPECT_EQ(help.err, "");
  const BinaryRun version = runBinary(folder.path(), "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with(std::string("orvenka ") + ORVENKA_VERSION + " "))
      << version.out;
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, BadOptionIsOneLineNamingItThenTheUsageAndExitTwo) {
  struct Case {
    const char* arguments;
    const char* named;  // in the error line
  };
  const Case cases[] = {
      {"--display fenster", "--display"},
      {"--display", "--display"},
      {"--frobnicate", "--frobnicate"},
      {"--help=ja", "--help"},
      {"--display headless --clock 25:00:00", "--clock"},
      {"--display headless --clock 12:00", "--clock"},
      {"--display headless --clock", "--clock"},
      {"--converter wandler", "--converter"},
      // The headless options with another display: they would be ignored.
      {"--script s.script --display terminal", "--script"},
      {"--display terminal --script s.script", "--script"},
      {"--display window --clock 10:00:00", "--clock"},
      {"--display terminal --snapshot-dir bilder", "--snapshot-dir"},
      {"--clock 10:00:00", "--clock"},
      {"--options", "--options"},
      {"--alarm=ja", "--alarm"},
      {"--converter replay:", "--converter"},
      {"--render eins.csv", "--render"},
      {"--display headless --render a.csv b.png", "--display"},
      {"--render a.csv b.png --alarm", "--alarm"},
      {"--display headless --converter replay:a.csv --sim 1=const:1", "--sim"},
  };
  const testing_support::TempFolder folder("cli-bad");
  std::ofstream(folder.path() / "s.script") << "snapshot a\nquit\n";
  for (const Case& c : cases) {
    const BinaryRun run = runBinary(folder.path(), c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    const std::size_t lineEnd = run.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << c.arguments;
    const std::string line = run.err.substr(0, lineEnd);
    EXPECT_TRUE(line.starts_with("orvenka: ")) << c.arguments << ": " << line;
    EXPECT_TRUE(contains(line, c.named)) << c.arguments << ": " << line;
    EXPECT_EQ(run.err.substr(lineEnd + 1), app::usageText()) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_FALSE(fs::exists(folder.path() / "a.txt")) << c.arguments;
  }
}

TEST(CommandLine, OptionsFileGivesTheStartSettingsOrOneLineAndStatus2) {
  const testing_support::TempFolder folder("cli-options");
  std::ofstream(folder.path() / "s.script") << "key alt-e\nwait 1m\nsnapshot a\nquit\n";
  std::string lines = "Optionen Orvenka V1.003\r\nakku.dat\r\n 1.0000000000E+00\r\n$2F8\r\n3\r\n";
  lines += "mV\r\n2\r\nh\r\n 1.0000000000E+01\r\nU in V\r\n 2.0000000000E+00\r\n";
  std::ofstream(folder.path() / "good.opt", std::ios::binary)
      << lines << " 1.0000000000E+00\r\n 1.4500000000E+00\r\n 5.0000000000E+00\r\nZelle\r\n";
  std::ofstream(folder.path() / "bad.opt", std::ios::binary) << lines << " 1.0000000000E+00\r\n";
  const BinaryRun good =
      runBinary(folder.path(), "--script s.script --options good.opt --sim 3=const:1.25");
  EXPECT_EQ(good.status, 0) << good.err;
  const std::string screen = testing_support::readFile(folder.path() / "a.txt");
  EXPECT_TRUE(contains(screen, "Kanal3: 1.25 mV")) << screen;
  EXPECT_TRUE(contains(screen, "Zelle")) << screen;
  fs::remove(folder.path() / "a.txt");
  const BinaryRun bad = runBinary(folder.path(), "--script s.script --options bad.opt");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "orvenka: --options: Optionsdatei bad.opt, Zeile 13: Warnwert maximum Y-Achse fehlt\n");
  EXPECT_FALSE(fs::exists(folder.path() / "a.txt"));
}

TEST(CommandLine, ScriptAloneRunsHeadless) {
  const testing_support::TempFolder folder("cli-script");
  std::ofstream(folder.path() / "s.script") << "snapshot a\nquit\n";
  fs::create_directory(folder.path() / "bilder");
  const BinaryRun run =
      runBinary(folder.path(), "--script s.script --clock 08:15:00 --snapshot-dir bilder");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fs::exists(folder.path() / "bilder" / "a.txt"));
}

TEST(CommandLine, NoDisplayAndNoTerminalIsRefused) {
  const testing_support::TempFolder folder("cli-notty");
  const BinaryRun run = runBinary(folder.path(), "--converter none");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("orvenka: kein Terminal")) << run.err;
}

TEST(CommandLine, BadScriptLineNamesItsLineThroughTheProgram) {
  const testing_support::TempFolder folder("cli-badline");
  std::ofstream(folder.path() / "bad.script") << "# erst ein Bild\nsnapshot a\nwarte 3s\n";
  const testing_support::ProgramResult result =
      testing_support::runProgram(folder.path(), "bad.script", "");
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(contains(result.errors, "Zeile 3")) << result.errors;
  EXPECT_TRUE(contains(result.errors, "warte")) << result.errors;
  EXPECT_FALSE(fs::exists(folder.path() / "a.txt"));  // checked whole before the run
}

// Plain --converter serial starts, and says on standard error when the device of the first port
// base (0x2F8, /dev/ttyS1) does not open on this machine.
TEST(CommandLine, PlainSerialStartsAndWarnsOfAMissingDevice) {
  const int fd = ::open("/dev/ttyS1", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int openError = fd < 0 ? errno : 0;
  if (fd >= 0) ::close(fd);
  const testing_support::TempFolder folder("cli-serial");
  std::ofstream(folder.path() / "s.script") << "snapshot a\nquit\n";
  const testing_support::ProgramResult result =
      testing_support::runProgram(folder.path(), "s.script", "--converter serial");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_TRUE(fs::exists(folder.path() / "a.txt"));
  if (openError == 0) {
    EXPECT_EQ(result.errors, "");
  } else {
    EXPECT_TRUE(result.errors.starts_with("orvenka: Warnung: /dev/ttyS1 ")) << result.errors;
    EXPECT_TRUE(contains(result.errors, std::strerror(openError))) << result.errors;
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  }
}

}  // namespace

TEST(CommandLine, ADisplayLeftOutOfTheBuildSaysSoAndExitsTwo) {
  struct Case {
    const char* arguments;
    const char* says;
  };
  std::vector<Case> absent;
#if !defined(ORVENKA_HAVE_TERMINAL)
  absent.push_back({"--display terminal", "orvenka: --display terminal: ohne ncursesw gebaut"});
#endif
#if !defined(ORVENKA_HAVE_SDL2)
  absent.push_back({"--display window", "orvenka: --display window: ohne SDL2 gebaut"});
#endif
  if (absent.empty()) GTEST_SKIP() << "this build has every display";
  const testing_support::TempFolder folder("cli-absent");
  for (const Case& c : absent) {
    const BinaryRun run = runBinary(folder.path(), c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_TRUE(run.err.starts_with(c.says)) << run.err;
  }
}
