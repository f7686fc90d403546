// Snapshot files: the runtime error of a folder that is missing names it as the user wrote it.
#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/halt.h"
#include "support/working_directory.h"

namespace {

using SnapshotFilesTest = testing_support::WorkingDirectoryTest;

TEST_F(SnapshotFilesTest, MissingFolderIsNamedInItsOwnLetters) {
  struct Case {
    std::string dir;
    std::string shown;  // in the message, UTF-8 again
  };
  // The message goes through CP437: a character the code page lacks shows as '?'.
  const Case cases[] = {{"Messung-März", "Messung-März"}, {"Preis-€", "Preis-?"}};
  for (const Case& c : cases) {
    try {
      hosts::writeSnapshotFiles(c.dir, "bild");
      ADD_FAILURE() << "no error for " << c.dir;
    } catch (const platform::ProgramHalt& halt) {
      EXPECT_EQ(halt.code, 3);
      EXPECT_EQ(halt.text(), "Laufzeitfehler 3: Pfad nicht gefunden (" + c.shown + "/bild.txt)");
    }
  }
}

}  // namespace
