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

// A FIFO or a device where a file beside the recording goes (its settings, its alarm list) is
// refused at the start with one line and status 2, before the recording is made; the run never
// reaches a write into it. Runs that hang are ended from outside, which fails the test.
TEST_F(FifoInputs, AFifoOrADeviceBesideTheRecordingIsRefusedAtTheStart) {
  std::ofstream(dir / "run.script") << "key alt-e\nwait 2m\n";
  const struct {
    std::string beside;
    bool device;  // /dev/null behind a link, else a FIFO
    std::string args;
    std::string line;
  } cases[] = {
      {"lauf.opt", false, "",
       "--record: Einstellungen zur Aufzeichnung: lauf.opt ist keine reguläre "
       "Datei (eine FIFO)"},
      {"lauf.alarms.csv", false, " --alarm",
       "--alarm: Alarmliste lauf.alarms.csv ist keine reguläre Datei (eine FIFO)"},
      {"lauf.opt", true, "",
       "--record: Einstellungen zur Aufzeichnung: lauf.opt ist keine reguläre Datei (ein Gerät)"},
  };
  for (const auto& c : cases) {
    fs::remove(dir / c.beside);
    if (c.device) {
      fs::create_symlink("/dev/null", dir / c.beside);
    } else {
      ASSERT_EQ(::mkfifo((dir / c.beside).c_str(), 0600), 0);
    }
    const testing_support::ProgramResult result = testing_support::runCommand(
        dir, "--display headless --script run.script --record lauf.csv" + c.args,
        "timeout -s KILL 30 ");
    ASSERT_TRUE(result.exited) << c.beside << ": ended by a signal (it waited in an open)";
    EXPECT_EQ(result.status, 2) << c.beside << ": " << result.errors;
    EXPECT_EQ(result.errors, "orvenka: " + c.line + "\n");
    EXPECT_FALSE(fs::exists(dir / "lauf.csv")) << c.beside << ": a recording was left behind";
    fs::remove(dir / c.beside);
  }
}

// A FIFO where the recording's index goes is no index: the viewer reads the recording without
// it instead of waiting in the index's open for a writer.
TEST_F(FifoInputs, AFifoInTheIndexPlaceHoldsNotTheViewer) {
  ASSERT_EQ(command("--view rec.csv --png file.png"), 0) << errors;
  fs::remove(dir / "rec.index");
  ASSERT_EQ(::mkfifo((dir / "rec.index").c_str(), 0600), 0);
  const testing_support::ProgramResult result =
      testing_support::runCommand(dir, "--view rec.csv --png fifo.png", "timeout -s KILL 30 ");
  ASSERT_TRUE(result.exited) << "ended by a signal (it waited in the index's open)";
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_TRUE(readFile(dir / "fifo.png") == readFile(dir / "file.png"));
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
