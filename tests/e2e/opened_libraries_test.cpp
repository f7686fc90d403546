// libpng is opened when the first picture is written, not at start: a run whose libpng does not
// load starts, writes what needs no picture, and ends at the picture with the reason and a
// runtime error, leaving no picture file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

TEST(OpenedLibraries, ASnapshotWithoutLibpngEndsWithTheReasonAndNoPictureFile) {
  const testing_support::TempFolder folder("opened-libraries");
  // The loader looks in LD_LIBRARY_PATH first and finds a file that is no library there.
  const fs::path broken = folder.path() / "broken";
  fs::create_directories(broken);
  std::ofstream(broken / "libpng16.so.16") << "kein ELF\n";
  std::ofstream(folder.path() / "run.script") << "snapshot start\nkey alt-x\n";
  const testing_support::ProgramResult run = testing_support::runProgram(
      folder.path(), "run.script", "", "LD_LIBRARY_PATH='" + broken.string() + "' ");
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 160) << run.errors;
  EXPECT_NE(run.errors.find("orvenka: Bibliothek libpng16.so.16 nicht geladen: "),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("Laufzeitfehler 160"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("start.png"), std::string::npos) << run.errors;
  // The text screen and its attributes came before the picture.
  EXPECT_TRUE(fs::exists(folder.path() / "start.txt"));
  EXPECT_TRUE(fs::exists(folder.path() / "start.attr"));
  EXPECT_FALSE(fs::exists(folder.path() / "start.png"));

  // The same run with the system's libpng writes the picture.
  const testing_support::ProgramResult good =
      testing_support::runProgram(folder.path(), "run.script", "");
  EXPECT_EQ(good.status, 0) << good.errors;
  EXPECT_GT(testing_support::readIndexedPng(folder.path() / "start.png").width, 0);
}

}  // namespace
