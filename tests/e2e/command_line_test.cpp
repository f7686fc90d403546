// End-to-end: the program's command line, good and bad, as a user types it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/options_file.h"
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
  // The arguments go to the shell unquoted, so it splits them into words; a case that needs blanks
  // or control characters in one word brings its own single quotes. The folder and the program
  // path are quoted here and must not contain a single quote.
  const std::string command = "cd '" + folder.string() + "' && '" + ORVENKA_BINARY + "' " +
                              arguments + " </dev/null >stdout.log 2>stderr.log";
  // The status is that of the shell, which passes on the status of the last command it ran. A cd
  // that fails therefore also shows as a nonzero status, and the program is then not started.
  const int raw = std::system(command.c_str());
  BinaryRun run;
  if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  // Both logs are copied into the result at once, because the next run in the same folder
  // overwrites them.
  run.out = testing_support::readFile(folder / "stdout.log");
  run.err = testing_support::readFile(folder / "stderr.log");
  return run;
}

// An empty part is found in any text, so an expected text must not be empty if the check is to
// mean something.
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
  // The blank after the version is part of the check: with 1.2 expected, an answer of 1.25 would
  // otherwise pass as well.
  EXPECT_TRUE(version.out.starts_with(std::string("orvenka ") + ORVENKA_VERSION + " "))
      << version.out;
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, HelpAndVersionThatCannotBeWrittenAreARuntimeError) {
  const testing_support::TempFolder folder("cli-full");
  // /dev/full can be opened like a file, but each write to it fails with ENOSPC. That gives a full
  // disk without filling one.
  for (const char* option : {"--help", "--version"}) {
    // runBinary does not fit here, as it sends standard output to a log file; standard error still
    // goes to a file to be compared.
    const std::string command = "cd '" + folder.path().string() + "' && '" + ORVENKA_BINARY + "' " +
                                option + " >/dev/full 2>stderr.log";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << option;
    // The exit status is the same number as the runtime error in the message, 101.
    EXPECT_EQ(WEXITSTATUS(raw), 101) << option;
    EXPECT_EQ(testing_support::readFile(folder.path() / "stderr.log"),
              "orvenka: Laufzeitfehler 101: Schreibfehler (Datenträger voll) (Standardausgabe: " +
                  std::string(std::strerror(ENOSPC)) + ")\n")
        << option;
  }
}

TEST(CommandLine, TheGraphicsValuesOfTheUsageAreTheNamedChoices) {
  // The choices in the usage text are compared with the list that graphicsNames joins, so a name
  // added to one and not to the other fails here.
  EXPECT_TRUE(contains(app::usageText(), "[--graphics " + app::graphicsNames("|") + "]"));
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
      {"--publish", "--publish"},
      {"--publish=", "--publish"},
      {"--publish mqtt://b/t --publish-queue 0", "--publish-queue"},
      {"--publish mqtt://b/t --publish-queue 100001", "--publish-queue"},
      {"--publish mqtt://b/t --publish-queue 12x", "--publish-queue"},
      {"--publish mqtt://b/t --publish-retry=ja", "--publish-retry"},
      {"--publish mqtt://b/t --publish-format csv", "--publish-format"},
      {"--publish mqtt://b/t --publish-discovery=ja", "--publish-discovery"},
      {"--publish mqtt://b/t --publish-ca", "--publish-ca"},
      // The options of --publish without it.
      {"--publish-queue 10", "--publish-queue"},
      {"--publish-retry", "--publish-retry"},
      {"--publish-format influx", "--publish-format"},
      {"--publish-discovery", "--publish-discovery"},
      {"--publish-ca ca.pem", "--publish-ca"},
      {"--graphics bunt", "--graphics"},
      {"--graphics", "--graphics"},
      {"--display headless --graphics cells", "--graphics"},
      {"--options", "--options"},
      {"--alarm=ja", "--alarm"},
      {"--service=ja --record a.csv", "--service"},
      {"--record a.csv --keep-free 0", "--keep-free"},
      {"--record a.csv --keep-free 5TB", "--keep-free"},
      {"--record a.csv --keep-free 1001GB", "--keep-free"},
      {"--record a.csv --keep-free MB", "--keep-free"},
      {"--keep-free 10MB", "--keep-free"},
      // The alarm's options: bad values, and each without what it needs.
      {"--alarm --alarm-hysteresis 0", "--alarm-hysteresis"},
      {"--alarm --alarm-hysteresis 6V", "--alarm-hysteresis"},
      {"--alarm --alarm-hysteresis x", "--alarm-hysteresis"},
      {"--alarm --alarm-delay 10", "--alarm-delay"},
      {"--alarm --alarm-clear-delay -1s", "--alarm-clear-delay"},
      {"--alarm --alarm-stale 0s", "--alarm-stale"},
      {"--alarm --alarm-rate 0.1V", "--alarm-rate"},
      {"--alarm --alarm-rate 0.1V/0s", "--alarm-rate"},
      {"--alarm --alarm-rate V/10m", "--alarm-rate"},
      {"--alarm --alarm-repeat 1", "--alarm-repeat"},
      {"--alarm --alarm-exec", "--alarm-exec"},
      {"--alarm --alarm-exec=", "--alarm-exec"},
      {"--alarm --alarm-exec x --alarm-exec-limit 0s", "--alarm-exec-limit"},
      {"--alarm --alarm-webhook=", "--alarm-webhook"},
      {"--alarm-hysteresis 0.05", "--alarm-hysteresis"},
      {"--alarm-delay 10s", "--alarm-delay"},
      {"--alarm-webhook http://127.0.0.1:9/x", "--alarm-webhook"},
      {"--alarm --alarm-delay 1s --alarm-stale-zero", "--alarm-stale-zero"},
      {"--alarm --alarm-exec-limit 1s", "--alarm-exec-limit"},
      {"--alarm-stale 5s --alarm-stale-zero", "--alarm-stale"},
      {"--record k-%H.csv", "--record"},
      {"--record a.csv --record-max-size 0", "--record-max-size"},
      {"--record-max-size 10", "--record-max-size"},
      {"--converter replay:", "--converter"},
      {"--converter ftdi:", "--converter"},
      {"--converter ftdi:0403:zz", "--converter"},
      {"--converter ftdi:0403:6001:x", "--converter"},
      {"--converter ftdi:0403:6001:128", "--converter"},
      {"--converter ftdi --ftdi-settle 100001", "--ftdi-settle"},
      {"--converter ftdi --ftdi-settle -1", "--ftdi-settle"},
      {"--converter ftdi --ftdi-settle", "--ftdi-settle"},
      {"--ftdi-settle 200", "--ftdi-settle"},
      {"--converter serial --ftdi-settle 200", "--ftdi-settle"},
      {"--list-converters=ja", "--list-converters"},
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
  Settings s = testing_support::defaultSettings();
  s.dataFileName = "akku.dat";
  s.channelCount = 3;
  s.channelUnit = "mV";
  s.decimals = 2;
  s.objectName = "Zelle";
  const std::string goodText = testing_support::optionsFileTextOf(s);
  std::ofstream(folder.path() / "good.opt", std::ios::binary) << goodText;
  // Cut after its twelfth line.
  std::size_t twelve = 0;
  for (int line = 0; line < 12; ++line)
    twelve = goodText.find('\n', twelve) + 1;
  std::ofstream(folder.path() / "bad.opt", std::ios::binary) << goodText.substr(0, twelve);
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
  // The snapshot folder is made before the run; the script's "snapshot a" then becomes
  // bilder/a.txt.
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

TEST(CommandLine, TheGraphicsNamesAreTheChoicesAndTheOptionWinsOverTheVariable) {
  using app::Graphics;
  EXPECT_EQ(app::parseGraphics("auto"), Graphics::Auto);
  EXPECT_EQ(app::parseGraphics("kitty"), Graphics::Kitty);
  EXPECT_EQ(app::parseGraphics("sixel"), Graphics::Sixel);
  EXPECT_EQ(app::parseGraphics("cells"), Graphics::Cells);
  EXPECT_EQ(app::parseGraphics("blocks"), Graphics::Blocks);
  // Names are matched with their case, and neither a wrong name nor an empty one falls back to
  // Auto.
  EXPECT_EQ(app::parseGraphics("Sixel"), std::nullopt);
  EXPECT_EQ(app::parseGraphics(""), std::nullopt);
  app::CommandLine cl;
  std::string error;
  // Starts with a value other than the expected Auto, so that the check shows graphicsOf really
  // set it.
  Graphics g = Graphics::Cells;
  ASSERT_TRUE(app::graphicsOf(cl, nullptr, g, error));
  EXPECT_EQ(g, Graphics::Auto);
  ASSERT_TRUE(app::graphicsOf(cl, "blocks", g, error));
  EXPECT_EQ(g, Graphics::Blocks);
  cl.graphics = Graphics::Sixel;
  // "bunt" is no valid choice, yet the call succeeds: once the option is set, the variable's value
  // is not held against the user.
  ASSERT_TRUE(app::graphicsOf(cl, "bunt", g, error));
  EXPECT_EQ(g, Graphics::Sixel);
}

TEST(CommandLine, ABadGraphicsVariableIsRefusedUnlessTheOptionOverridesIt) {
  const testing_support::TempFolder folder("cli-graphics");
  ::setenv("ORVENKA_GRAPHICS", "bunt", 1);
  const BinaryRun bad = runBinary(folder.path(), "--display terminal");
  const BinaryRun overridden = runBinary(folder.path(), "--display terminal --graphics cells");
  const BinaryRun render = runBinary(folder.path(), "--render fehlt.csv bild.png");
  ::setenv("ORVENKA_GRAPHICS", "blocks", 1);
  const BinaryRun good = runBinary(folder.path(), "--display terminal");
  ::unsetenv("ORVENKA_GRAPHICS");
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.err.starts_with("orvenka: ORVENKA_GRAPHICS: unbekannte Grafikart 'bunt'"))
      << bad.err;
  // Past the choice of graphics: no terminal here (or none in the build).
  EXPECT_EQ(overridden.status, 2);
  EXPECT_FALSE(contains(overridden.err, "ORVENKA_GRAPHICS")) << overridden.err;
  EXPECT_EQ(good.status, 2);
  EXPECT_FALSE(contains(good.err, "ORVENKA_GRAPHICS")) << good.err;
  // A render has no terminal to draw on: its own fault is the one told.
  EXPECT_EQ(render.status, 2);
  EXPECT_EQ(
      render.err,
      "orvenka: Aufzeichnung fehlt.csv lässt sich nicht lesen: Datei oder Ordner nicht vorhanden "
      "(No such file or directory)\n");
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
// base (0x2F8, /dev/ttyS1) does not open on this machine: at the start and again at the exit,
// where no screen covers it.
TEST(CommandLine, PlainSerialStartsAndWarnsOfAMissingDevice) {
  // Opens the device as a probe, to learn which outcome to expect on this machine. O_NOCTTY keeps
  // it from becoming the controlling terminal, and O_NONBLOCK keeps the open from waiting for a
  // carrier.
  const int fd = ::open("/dev/ttyS1", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // errno is saved at once, as later calls may overwrite it; 0 stands for a device that opened.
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
    const std::size_t first = result.errors.find('\n');
    ASSERT_NE(first, std::string::npos);
    // The text after the first line end must equal the first line with its end, so the output is
    // exactly the same warning twice.
    EXPECT_EQ(result.errors.substr(first + 1), result.errors.substr(0, first + 1)) << result.errors;
  }
}

TEST(CommandLine, ScriptThatCannotBeReadIsRefused) {
  const testing_support::TempFolder folder("cli-scriptdir");
  fs::create_directory(folder.path() / "skripte");
  // /dev/zero never ends: it is refused when it grows beyond what a script can be.
  for (const char* script : {"skripte", "fehlt.script", "/dev/zero"}) {
    const BinaryRun run = runBinary(folder.path(), std::string("--script ") + script);
    EXPECT_EQ(run.status, 2) << script;
    EXPECT_TRUE(
        run.err.starts_with(std::string("orvenka: Skript ") + script + " lässt sich nicht lesen: "))
        << run.err;
  }
}

// Every byte of the line but its end is printable: no control character reaches the terminal.
bool printableLines(const std::string& text) {
  for (const char c : text) {
    // Where char is signed, the bytes of a UTF-8 letter such as ä are negative and would count as
    // below 0x20; as unsigned they are 0x80 or more and pass.
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return false;
  }
  return true;
}

TEST(CommandLine, MessagesShowTheControlCharactersOfWhatTheyQuoteEscaped) {
  using namespace std::string_literals;
  struct Case {
    std::string script;     // s.script
    std::string arguments;  // after --script s.script
    std::string shown;      // in the message
  };
  // The double backslash in the third column stands for the visible text \x1b, four characters,
  // where the first two columns hold the raw byte. The s suffix keeps the NUL inside the string,
  // which a plain literal would end at. A raw 0xFF passes printableLines, so it is the search for
  // the shown text that catches it.
  const Case cases[] = {
      {"key \x1b[31mEVIL\n", "", "'\\x1b[31mEVIL'"},
      {"key a\0b\nquit\n"s, "", "'a\\x00b'"},  // the NUL cuts nothing off
      {"key \xff\x7f\n", "", "'\\xff\\x7f'"},
      {"snapshot a\x1b]0;b\x07\n", "", "'a\\x1b]0;b\\x07'"},
      {"quit\n", "--sim '1=\x1b[2Jconst:1'", "\\x1b[2Jconst"},
      {"quit\n", "--converter 'serial:/dev/\x1b[5mtty'", "/dev/\\x1b[5mtty"},
      {"quit\n", "--record 'fehlt/\x1b[5m.csv'", "fehlt/\\x1b[5m.csv"},
      // A runtime error names its file in the code page of the system's screens, as it names
      // the system's own files: a control character shows as its PC glyph (ESC as ←).
      {"snapshot a\n", "--snapshot-dir '\x1b[5m'", "(←[5m/a.txt)"},
      {"quit\n", "--clock '\x1b[5m'", "\\x1b[5m"},
  };
  const testing_support::TempFolder folder("cli-escape");
  for (const Case& c : cases) {
    std::ofstream(folder.path() / "s.script", std::ios::binary | std::ios::trunc) << c.script;
    const BinaryRun run = runBinary(folder.path(), "--script s.script " + c.arguments);
    // The cases end in different ways, a bad script or option or a runtime error, so no single
    // status is expected.
    EXPECT_NE(run.status, 0) << c.arguments;
    EXPECT_TRUE(printableLines(run.err)) << run.err;
    EXPECT_TRUE(contains(run.err, c.shown)) << c.shown << " in " << run.err;
  }
  // A missing script's name, before any script is read.
  const BinaryRun run = runBinary(folder.path(), "--script '\x1b[5mfehlt'");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(printableLines(run.err)) << run.err;
  EXPECT_TRUE(contains(run.err, "Skript \\x1b[5mfehlt")) << run.err;
}

// A script's keys are never dropped, however many it types before the program takes them.
TEST(CommandLine, LongTypedTextLosesNoKeyOfTheScript) {
  // This makes 204800 keys; the second script types them twice after a first wait. The checks look
  // at what the keys behind this flood bring about, the start time and Nr:3 after three minutes.
  const std::string text(200 * 1024, 'A');
  const std::string starts = "key alt-s alt-e\nwait 3m\nsnapshot run\n";
  for (const std::string& script : {"type " + text + "\n" + starts,
                                    "wait 1s\nline " + text + "\nline " + text + "\n" + starts}) {
    // Each script gets its own folder, so a run.txt left by the first cannot pass for that of the
    // second.
    const testing_support::TempFolder folder("cli-typeahead");
    std::ofstream(folder.path() / "s.script") << script;
    const BinaryRun run = runBinary(folder.path(), "--script s.script");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string screen = testing_support::readFile(folder.path() / "run.txt");
    EXPECT_TRUE(contains(screen, "Start: 12:")) << screen;
    EXPECT_TRUE(contains(screen, "Nr:3")) << screen;
  }
}

// A child process of the test: the program with standard error into a file, killed and reaped
// at the end of its scope if it is still running.
class Child {
 public:
  Child(const fs::path& folder, const std::string& arguments) {
    // exec replaces the shell with the program, so pid_ is the program itself: a signal sent to it
    // does not stop at the shell, and wait() reports how the program ended.
    const std::string command = "cd '" + folder.string() + "' && exec '" + ORVENKA_BINARY + "' " +
                                arguments + " </dev/null >stdout.log 2>stderr.log";
    pid_ = ::fork();
    // If the shell cannot be started, the copy leaves through _exit, which neither runs the test's
    // exit handlers nor flushes its buffers a second time. A failed fork leaves pid_ at -1, and
    // the destructor does nothing.
    if (pid_ == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      // A killed process stays in the process table until it is waited for.
      wait();
    }
  }
  // A copy would hold the same process number, and both destructors would kill and reap it.
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  // Returns the raw status, to be taken apart with WIFEXITED and its relatives. A wait broken off
  // by a signal is repeated.
  int wait() {
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may be given to another process; -1 keeps the destructor from
    // killing that one.
    pid_ = -1;
    return raw;
  }

 private:
  pid_t pid_ = -1;
};

// Polls `path` until it holds `part`, for at most a minute.
bool appears(const fs::path& path, const std::string& part) {
  // 6000 rounds of 10 ms make 60 s, plus the time for reading. The file may be missing at first,
  // since the child's shell creates it.
  for (int i = 0; i < 6000; ++i) {
    if (contains(testing_support::readFile(path), part)) return true;
    ::usleep(10000);
  }
  return false;
}

TEST(CommandLine, RecordIntoAFifoSaysThatItWaitsForAReader) {
  const testing_support::TempFolder folder("cli-fifo");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0) << std::strerror(errno);
  std::ofstream(folder.path() / "s.script") << "key alt-e\nwait 2m\n";
  const std::string waits = "orvenka: Aufzeichnung in fifo: warte auf einen Leser der FIFO";
  {
    // A reader comes: the run goes on and records into it.
    Child child(folder.path(), "--script s.script --record fifo");
    // The message must be there before the test opens the FIFO: a reader that came first would
    // leave the program nothing to wait for.
    ASSERT_TRUE(appears(folder.path() / "stderr.log", waits));
    // Opening the FIFO releases the program, and reading goes on until it closes its end. This has
    // to come before the wait, as a program blocked on a full FIFO would never exit.
    const std::string lines = testing_support::readFile(folder.path() / "fifo");
    const int raw = child.wait();
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_TRUE(lines.starts_with("Zeit,Dg,Nr,")) << lines;
    EXPECT_TRUE(contains(lines, "T12:01:00.00,1,")) << lines;
  }
  {
    // None comes: Ctrl-C ends the wait.
    Child child(folder.path(), "--script s.script --record fifo");
    ASSERT_TRUE(appears(folder.path() / "stderr.log", waits));
    ::kill(child.pid(), SIGINT);
    const int raw = child.wait();
    // The program must die of SIGINT itself; an ordinary exit with a status such as 130 does not
    // pass.
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT) << raw;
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
#if !defined(ORVENKA_HAVE_FTDI)
  absent.push_back(
      {"--display headless --converter ftdi", "orvenka: --converter ftdi: ohne libftdi gebaut"});
#endif
  if (absent.empty()) GTEST_SKIP() << "this build has every display and converter";
  const testing_support::TempFolder folder("cli-absent");
  for (const Case& c : absent) {
    const BinaryRun run = runBinary(folder.path(), c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_TRUE(run.err.starts_with(c.says)) << run.err;
  }
}
