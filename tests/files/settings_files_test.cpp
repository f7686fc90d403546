// The options file and the data file: their bytes, and the runtime errors of failed writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/settings_files.h"
#include "platform/file_output.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/file_size_limit.h"
#include "support/working_directory.h"

namespace {

using testing_support::readFile;
using testing_support::screenText;

// The worked example: the defaults, fifteen lines with CR LF after each.
const std::string kDefaultLines =
    "Optionen Orvenka V1.003\r\n"
    "Orvenka.dat\r\n"
    " 1.0000000000E+00\r\n"
    "$2F8\r\n"
    "1\r\n"
    "Volt\r\n"
    "10\r\n"
    "h\r\n"
    " 1.0000000000E+01\r\n"
    "U in V\r\n"
    " 2.0000000000E+00\r\n"
    " 1.0000000000E+00\r\n"
    " 1.4500000000E+00\r\n"
    " 5.0000000000E+00\r\n"
    "Akku 700mAh\r\n";
// Line 16 of the data file; the u umlaut is the CP437 byte 81 hexadecimal.
const std::string kPlaceholderLine = "Jetzt w\x81rden die Daten kommen !!!\r\n";

class SettingsFilesTest : public testing_support::WorkingDirectoryTest {
 protected:
  void SetUp() override {
    WorkingDirectoryTest::SetUp();
    setDefaults();
  }
};

// Line `n` (from 1) of a file's bytes, without its line end.
std::string lineOf(const std::string& bytes, int n) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i)
    start = bytes.find("\r\n", start) + 2;
  return bytes.substr(start, bytes.find("\r\n", start) - start);
}

using testing_support::haltOf;

TEST_F(SettingsFilesTest, DefaultsGiveTheWorkedExample) {
  writeOptionsFile();
  EXPECT_EQ(readFile("Orvenka.opt"), kDefaultLines);
  writeDataFile();
  EXPECT_EQ(readFile("Orvenka.dat"), kDefaultLines + kPlaceholderLine);
}

TEST_F(SettingsFilesTest, EveryWriteReplacesTheWholeFile) {
  std::ofstream("Orvenka.opt") << std::string(2000, 'x');
  std::ofstream("Orvenka.dat") << std::string(2000, 'x');
  writeOptionsFile();
  writeOptionsFile();
  EXPECT_EQ(readFile("Orvenka.opt"), kDefaultLines);
  writeDataFile();
  writeDataFile();
  EXPECT_EQ(readFile("Orvenka.dat"), kDefaultLines + kPlaceholderLine);
}

TEST_F(SettingsFilesTest, DataFileNameNamesTheDataFileInBoth) {
  settings.dataFileName = "Lauf1.dat";
  writeDataFile();
  writeOptionsFile();
  ASSERT_TRUE(std::filesystem::exists("Lauf1.dat"));
  EXPECT_FALSE(std::filesystem::exists("Orvenka.dat"));
  EXPECT_EQ(lineOf(readFile("Lauf1.dat"), 2), "Lauf1.dat");
  EXPECT_EQ(lineOf(readFile("Orvenka.opt"), 2), "Lauf1.dat");
}

TEST_F(SettingsFilesTest, NumbersInTheirFileForms) {
  settings.samplesPerMinute = 0.5;
  settings.yScale = 2.5;
  settings.decimals = 0;
  settings.channelCount = 8;
  settings.calibrationVoltage = 4.5;
  writeOptionsFile();
  const std::string bytes = readFile("Orvenka.opt");
  EXPECT_EQ(lineOf(bytes, 3), " 5.0000000000E-01");
  EXPECT_EQ(lineOf(bytes, 5), "8");
  EXPECT_EQ(lineOf(bytes, 7), "0");
  EXPECT_EQ(lineOf(bytes, 11), " 2.5000000000E+00");
  EXPECT_EQ(lineOf(bytes, 14), " 4.5000000000E+00");
}

TEST_F(SettingsFilesTest, TextsAreWrittenAsTheirCp437Bytes) {
  settings.objectName =
      "Pr\x81"
      "fling \xE1";  // "Prüfling ß"
  settings.channelUnit = "mV";
  writeOptionsFile();
  const std::string bytes = readFile("Orvenka.opt");
  EXPECT_EQ(lineOf(bytes, 6), "mV");
  EXPECT_EQ(lineOf(bytes, 15),
            "Pr\x81"
            "fling \xE1");
}

TEST_F(SettingsFilesTest, FlagsAndDisplayModeAreNotStored) {
  settings.continuous = "j";
  settings.saveOptions = "n";
  settings.displayMode = "D";
  writeOptionsFile();
  writeDataFile();
  EXPECT_EQ(readFile("Orvenka.opt"), kDefaultLines);
  EXPECT_EQ(readFile("Orvenka.dat"), kDefaultLines + kPlaceholderLine);
}

TEST_F(SettingsFilesTest, PortAddressFollowsTheTextWritten) {
  for (void (*write)() : {writeOptionsFile, writeDataFile}) {
    settings.portText = "$3e8";
    settings.portBase = 0;
    write();
    EXPECT_EQ(settings.portBase, 0x3E8);
  }
}

// The files only write: the screen and the menu flag are the command's (tests/core).
TEST_F(SettingsFilesTest, WritingTouchesNoScreen) {
  const std::uint64_t before = platform::machine().screen.generation();
  writeOptionsFile();
  writeDataFile();
  EXPECT_EQ(platform::machine().screen.generation(), before);
  EXPECT_FALSE(submenuOpen);
}

TEST_F(SettingsFilesTest, OptionsFileFailureEndsTheProgram) {
  std::filesystem::create_directory("Orvenka.opt");
  EXPECT_EQ(haltOf(writeOptionsFile).code, 5);
}

// At the file-output level: a full device takes the create and fails at the first line, whose
// bytes go to the device before the next line is written.
TEST_F(SettingsFilesTest, FullDeviceFailsAtTheFirstLine) {
  platform::TextFile file;
  rewriteFile(file, "/dev/full");
  try {
    writeFileLine(file, "eins");
    ADD_FAILURE() << "the line went to a full device";
  } catch (const platform::ProgramHalt& halt) {
    EXPECT_EQ(halt.code, 101);
  }
  EXPECT_EQ(file.handle, -1);
}

// Both files are replaced whole: a write that fails (a file that may grow no further, as on a
// full disk) ends with the code it always had and leaves the old file as it was, and nothing
// beside it; one that succeeds leaves the new file alone, with the old one's mode.
TEST_F(SettingsFilesTest, AFailedWriteKeepsTheOldFileWhole) {
  const std::string old = "Optionen Orvenka V1.003\r\nalt\r\n";
  for (const char* name : {"Orvenka.opt", "Orvenka.dat"}) {
    void (*write)() = name[8] == 'o' ? writeOptionsFile : writeDataFile;
    std::ofstream(std::string(name)) << old;
    std::filesystem::permissions(name, std::filesystem::perms(0640));
    platform::ProgramHalt halt;
    {
      const testing_support::FileSizeLimit limit(40);
      ASSERT_TRUE(limit.ok());
      halt = haltOf(write);
    }
    EXPECT_EQ(halt.code, 101) << name;
    EXPECT_EQ(readFile(name), old) << name;
    write();
    EXPECT_EQ(readFile(name).substr(0, kDefaultLines.size()), kDefaultLines) << name;
    EXPECT_EQ(std::filesystem::status(name).permissions(), std::filesystem::perms(0640)) << name;
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
    ++files;
  EXPECT_EQ(files, 2u);
}

// The codes of failures where the file is not even begun stay those of a rewrite in place.
TEST_F(SettingsFilesTest, FailuresToBeginKeepTheirCodes) {
  struct Failure {
    const char* name;
    int code;
  };
  std::filesystem::create_directory("ordner");
  for (const Failure& f : {Failure{"ordner", 5}, Failure{"fehlt/x.opt", 3}, Failure{"", 2}}) {
    settings.optionsFileName = f.name;
    EXPECT_EQ(haltOf(writeOptionsFile).code, f.code) << f.name;
    EXPECT_EQ(replaceableFile(f.name), f.code) << f.name;
    settings.dataFileName = f.name;
    EXPECT_EQ(haltOf(writeDataFile).code, f.code) << f.name;
  }
  EXPECT_TRUE(std::filesystem::is_directory("ordner"));
  EXPECT_FALSE(std::filesystem::exists("fehlt"));
  EXPECT_EQ(replaceableFile("neu.opt"), 0);
  EXPECT_FALSE(std::filesystem::exists("neu.opt"));
  // A device is written in place: a full one fails at the first line.
  settings.dataFileName = "/dev/full";
  EXPECT_EQ(haltOf(writeDataFile).code, 101);
}

TEST_F(SettingsFilesTest, FileNamesAreCp437) {
  settings.dataFileName =
      "Me\xE1"
      "ung.dat";  // "Meßung.dat"
  writeDataFile();
  EXPECT_TRUE(std::filesystem::exists("Meßung.dat"));
}

}  // namespace
