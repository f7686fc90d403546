// Alt-P's command: the frame and "Speichern" before the data file, also when the write fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/key_dispatch.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "records/settings.h"
#include "support/working_directory.h"

namespace {

using testing_support::screenText;

class SaveDataFileTest : public testing_support::WorkingDirectoryTest {
 protected:
  void SetUp() override {
    WorkingDirectoryTest::SetUp();
    setDefaults();
  }
};

using testing_support::haltOf;

TEST_F(SaveDataFileTest, DataFileWriteShowsItsLabelAndOpensTheEscRedraw) {
  saveDataFile();
  EXPECT_EQ(screenText(70, 4, 9), "Speichern");
  // In the frame colours: 10 on 13, which the console keeps as 5 (magenta).
  EXPECT_EQ(platform::machine().screen.cell(70, 4).foreground, 10);
  EXPECT_EQ(platform::machine().screen.cell(78, 4).background, 5);
  EXPECT_EQ(screenText(1, 4, 1), "╠");
  EXPECT_TRUE(submenuOpen);
}

// A failed create, line or close ends the program with the DOS code and a line naming the
// code, its meaning and the file.
TEST_F(SaveDataFileTest, FailuresEndWithTheirDosCode) {
  struct Case {
    const char* dataFileName;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"nodir/a.dat", 3, "Laufzeitfehler 3: Pfad nicht gefunden (nodir/a.dat)"},
      {"Orvenka.dat", 5, "Laufzeitfehler 5: Zugriff verweigert (Orvenka.dat)"},
      {"/dev/full", 101, "Laufzeitfehler 101: Schreibfehler (Datenträger voll) (/dev/full)"},
  };
  std::filesystem::create_directory("Orvenka.dat");  // a directory in the way
  for (const Case& c : cases) {
    settings.dataFileName = c.dataFileName;
    platform::machine().screen.reset();
    const platform::ProgramHalt halt = haltOf(saveDataFile);
    EXPECT_EQ(halt.code, c.code) << c.dataFileName;
    EXPECT_EQ(halt.text(), c.message);
    // The label was written before the file was created.
    EXPECT_EQ(screenText(70, 4, 9), "Speichern") << c.dataFileName;
  }
}

}  // namespace
