// End-to-end: the real program records a headless run with --record, and refuses a file it
// cannot open before anything else happens.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

class RecordRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("orvenka-record-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the program headless in `dir` on `script` with `args`; returns the exit status.
  int run(const std::string& script, const std::string& args) {
    std::ofstream(dir / "run.script") << script;
    const std::string command = "cd '" + dir.string() + "' && '" + ORVENKA_BINARY +
                                "' --display headless --script run.script " + args +
                                " >stdout.log 2>stderr.log";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << command;
    return WEXITSTATUS(status);
  }
  std::string stderrText() { return readAll(dir / "stderr.log"); }

  fs::path dir;
};

TEST_F(RecordRun, SecondRunAppendsWithoutASecondHeader) {
  // The first turn is a sampling step and reads Alt-E: two samples at once, then one at each
  // full minute until Alt-T, read after five minutes, stops the run at the next step.
  const std::string script = "key alt-e\nwait 5m\nkey alt-t\nwait 10m\n";
  ASSERT_EQ(run(script, "--clock 09:59:30 --record messung.csv"), 0) << stderrText();
  ASSERT_EQ(run(script, "--clock 23:57:30.25 --record messung.csv"), 0) << stderrText();
  const std::vector<std::string> lines = linesOf(readAll(dir / "messung.csv"));
  ASSERT_EQ(lines.size(), 1u + 2u * 7u);
  EXPECT_EQ(lines[0], "Zeit,Dg,Nr,Kanal1,Kanal2,Kanal3,Kanal4,Kanal5,Kanal6,Kanal7,Kanal8");
  // The virtual clock's date starts on 1 January 2000 and turns over at its midnight.
  const char* const times[] = {
      "01T09:59:30.00", "01T09:59:30.00", "01T10:00:00.00", "01T10:01:00.00", "01T10:02:00.00",
      "01T10:03:00.00", "01T10:04:00.00", "01T23:57:30.25", "01T23:57:30.25", "01T23:58:00.00",
      "01T23:59:00.00", "02T00:00:00.00", "02T00:01:00.00", "02T00:02:00.00"};
  for (std::size_t k = 0; k < 14; ++k) {
    const std::string prefix =
        std::string("2000-01-") + times[k] + ",1," + std::to_string(k % 7) + ",";
    EXPECT_EQ(lines[k + 1].substr(0, prefix.size()), prefix) << k;
    // One value, then seven empty columns.
    EXPECT_EQ(lines[k + 1].substr(lines[k + 1].size() - 7), ",,,,,,,") << k;
  }
}

TEST_F(RecordRun, DirectoryInTheWayEndsWithStatus2BeforeTheScreen) {
  fs::create_directory(dir / "messung.csv");
  EXPECT_EQ(run("snapshot start\n", "--record messung.csv"), 2);
  EXPECT_NE(stderrText().find("messung.csv"), std::string::npos) << stderrText();
  EXPECT_NE(stderrText().find("Zugriff verweigert"), std::string::npos) << stderrText();
  EXPECT_FALSE(fs::exists(dir / "start.txt"));
}

}  // namespace
