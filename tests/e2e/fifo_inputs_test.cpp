// End-to-end: FIFOs and pipes where the program reads a file. A FIFO that no one writes never
// holds the start, the viewer or the render in its open; a pipe is read as a stream by the
// viewer as by the render.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_folder.h"
#include "support/program_run.h"
#include "support/recording_lines.h"

namespace fs = std::filesystem;

namespace {

using testing_support::at2000;
using testing_support::readFile;
using testing_support::RecordingLine;

class FifoInputs : public testing_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    std::vector<RecordingLine> lines;
    for (int i = 0; i < 120; ++i)
      lines.push_back({at2000(i), {1000 + i}});
    std::ofstream(dir / "rec.csv", std::ios::binary) << testing_support::recordingText(lines);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  }
};

// Each run is ended from outside if it hangs, which fails the test.
TEST_F(FifoInputs, AFifoNoOneWritesHoldsNothingInItsOpen) {
  std::ofstream(dir / "run.script") << "wait 1s\n";
  const std::string hang = "timeout -s KILL 30 ";
  // A FIFO without a writer reads as empty: no recording or options file (status 2, naming
  // it), an empty script (a run that ends at once).
  const struct {
    std::string args;
    int status;
  } runs[] = {
      {"--view fifo --png out.png", 2},
      {"--render fifo out.png", 2},
      {"--display headless --script run.script --converter replay:fifo", 2},
      {"--display headless --script run.script --options fifo", 2},
      {"--display headless --script fifo", 0},
  };
  for (const auto& r : runs) {
    const testing_support::ProgramResult result = testing_support::runCommand(dir, r.args, hang);
    EXPECT_TRUE(result.exited) << r.args << ": ended by a signal (it waited in an open)";
    EXPECT_EQ(result.status, r.status) << r.args << ": " << result.errors;
    if (r.status == 2) {
      EXPECT_NE(result.errors.find("fifo"), std::string::npos) << r.args << ": " << result.errors;
    }
  }
}

// A FIFO that no one reads where the recording's settings go: the start ends with the device's
// runtime error instead of waiting in the open for ever.
TEST_F(FifoInputs, AFifoInTheSettingsPlaceEndsTheStartWithADeviceError) {
  ASSERT_EQ(::mkfifo((dir / "lauf.opt").c_str(), 0600), 0);
  std::ofstream(dir / "run.script") << "key alt-e\nwait 2m\n";
  const testing_support::ProgramResult result = testing_support::runCommand(
      dir, "--display headless --script run.script --record lauf.csv", "timeout -s KILL 30 ");
  ASSERT_TRUE(result.exited) << "ended by a signal (it waited in an open)";
  EXPECT_EQ(result.status, 160) << result.errors;
  EXPECT_NE(result.errors.find("Laufzeitfehler 160"), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("lauf.opt"), std::string::npos) << result.errors;
}

// --view of a pipe reads it whole, as --render does: the same picture as from the file.
TEST_F(FifoInputs, TheViewerReadsAPipeAsAStream) {
  ASSERT_EQ(command("--view rec.csv --png file.png"), 0) << errors;
  const testing_support::ProgramResult result = testing_support::runCommand(
      dir, "--view /dev/stdin --png pipe.png", "cat rec.csv | timeout -s KILL 30 ");
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_TRUE(readFile(dir / "pipe.png") == readFile(dir / "file.png"));
}

}  // namespace
